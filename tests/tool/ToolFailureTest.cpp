// Failure lines that say what failed, where on the host and why: a destination that fills up
// or is mounted read-only stops the run at its first failure with one line; a read-only file
// that was to be replaced is named, and the run goes on; writes aimed at a disc say that it is
// read-only. The tmpfs cases take root and are skipped without it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/SmallTmpfs.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolFailure = ToolTest;

const char kStopped[] = " (stopped: nothing more can be written there)\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// 64 KiB takes the first partition of the demo disc (39 KiB in pages) but not C3.S (60 KiB).
constexpr size_t kSmallDisk = 64 * 1024;

TEST_F(ToolFailure, AFullDiskStopsTheExtractionAtItsFirstFailureWithOneLine) {
  SmallTmpfs disk(kSmallDisk);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  MakeDemoImage("demo.img");
  const std::string out = disk.Path("out");
  const ToolResult result = Run({"extract", "demo.img", out});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "kelvo: cannot extract demo.img/B/PIANO/C3.S to " + out +
                            "/B/PIANO/C3.S: No space left on device" + kStopped);
  EXPECT_EQ(result.out, "extracted 4 files (38992 bytes) into " + out + "\n");
  // What came out is whole; PIANO.P, after the failure, was not tried.
  TreeSnapshot expected = DemoDiscTree();
  expected.erase("B/PIANO/C3.S");
  expected.erase("B/PIANO/PIANO.P");
  EXPECT_EQ(Snapshot(out), expected);
}

TEST_F(ToolFailure, AFullDiskStopsACopyAndAnImageWrite) {
  SmallTmpfs disk(kSmallDisk);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  MakeDemoImage("demo.img");
  Write("big.wav", std::string(100 * 1024, 'x'));
  Write("small.wav", "tiny");
  // The second source is not tried: the line of the first says the copy stopped.
  const ToolResult copied = Run({"cp", "big.wav", "small.wav", disk.Path()});
  EXPECT_EQ(copied.status, 1);
  EXPECT_EQ(copied.err, "kelvo: cannot copy big.wav to " + disk.Path("big.wav") +
                            ": No space left on device" + kStopped);
  EXPECT_FALSE(std::filesystem::exists(disk.Path("small.wav")));

  const ToolResult tree = Run({"cp", "-r", "disc", disk.Path("copy")});
  EXPECT_EQ(tree.status, 1);
  EXPECT_EQ(Lines(tree.err).size(), 1u) << tree.err;
  EXPECT_EQ(tree.err.rfind("kelvo: cannot copy ", 0), 0u) << tree.err;
  EXPECT_TRUE(EndsWith(tree.err, std::string(": No space left on device") + kStopped)) << tree.err;
  std::filesystem::remove_all(disk.Path("copy"));

  // A single image has nothing after it to stop.
  const ToolResult image = Run({"mkdisc", "disc", disk.Path("x.img")});
  ExpectOneErrorLine(image, "cannot write " + disk.Path("x.img"), "No space left on device");
  EXPECT_EQ(Snapshot(disk.Path()), TreeSnapshot{});
}

TEST_F(ToolFailure, CatIntoAFullDiskSaysSoOnce) {
  SmallTmpfs disk(kSmallDisk);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Write("big.wav", std::string(200 * 1024, 'x'));
  const std::string command = std::string(InstalledTool()) + " cat '" + Path("big.wav") + "' > '" +
                              disk.Path("cat.wav") + "' 2> '" + Path("err") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Contents("err"), "kelvo: cannot write standard output: No space left on device\n");
}

TEST_F(ToolFailure, AReadOnlyFileSystemStopsEveryWriteAtOnce) {
  SmallTmpfs disk(kSmallDisk, true);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  MakeDemoImage("demo.img");
  const std::string root = disk.Path();
  const ToolResult extracted = Run({"extract", "demo.img", root});
  EXPECT_EQ(extracted.status, 1);
  EXPECT_EQ(extracted.err,
            "kelvo: cannot make the folder " + root + "/A/: Read-only file system" + kStopped);
  ExpectOneErrorLine(Run({"extract", "demo.img", disk.Path("out")}),
                     "cannot make the folder " + disk.Path("out"), "Read-only file system");
  ExpectOneErrorLine(Run({"cp", "-r", "disc", root}),
                     "cannot copy every entry of disc to " + disk.Path("disc"),
                     "Read-only file system");
  ExpectOneErrorLine(Run({"mkdir", disk.Path("new")}), "cannot make the folder " + disk.Path("new"),
                     "Read-only file system");
  ExpectOneErrorLine(Run({"mv", "demo.img", root}),
                     "cannot move demo.img to " + disk.Path("demo.img"), "Read-only file system");
  EXPECT_TRUE(Exists("demo.img"));
}

TEST_F(ToolFailure, AReadOnlyFileThatWasToBeReplacedIsNamedAndTheRunGoesOn) {
  MakeDemoImage("demo.img");
  Lay("out", DemoDiscTree());
  Write("out/A/KIT 1/KICK.S", "mine");
  Write("out/B/PIANO/C3.S", "mine too");
  for (const char* file : {"out/A/KIT 1/KICK.S", "out/B/PIANO/C3.S"}) {
    ASSERT_EQ(::chmod(Path(file).c_str(), 0444), 0);
  }
  const ToolResult extracted = Run({"extract", "-f", "demo.img", "out"});
  EXPECT_EQ(extracted.status, 1);
  EXPECT_EQ(extracted.err,
            "kelvo: cannot extract demo.img/A/KIT 1/KICK.S to out/A/KIT 1/KICK.S: read-only file, "
            "not replaced\n"
            "kelvo: cannot extract demo.img/B/PIANO/C3.S to out/B/PIANO/C3.S: read-only file, not "
            "replaced\n");
  EXPECT_EQ(extracted.out, "extracted 4 files (9592 bytes) into out\n");
  EXPECT_EQ(Contents("out/A/KIT 1/KICK.S"), "mine");

  // cp -r names each entry that failed, by its host paths, and copies the rest.
  const ToolResult copied = Run({"cp", "-r", "-f", "disc/A", "disc/B", "out"});
  EXPECT_EQ(copied.status, 1);
  EXPECT_EQ(copied.err, "kelvo: cannot copy " + Path("disc/A/KIT 1/KICK.S") + " to " +
                            Path("out/A/KIT 1/KICK.S") + ": read-only file, not replaced\n" +
                            "kelvo: cannot copy " + Path("disc/B/PIANO/C3.S") + " to " +
                            Path("out/B/PIANO/C3.S") + ": read-only file, not replaced\n");
  EXPECT_EQ(Contents("out/B/PIANO/C3.S"), "mine too");
  EXPECT_EQ(Contents("out/B/PIANO/PIANO.P"), DemoDiscTree().at("B/PIANO/PIANO.P"));
}

TEST_F(ToolFailure, WritesOntoADiscSayItIsReadOnly) {
  MakeDemoImage("demo.img");
  Write("new.wav", "new");
  const struct {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"rm", "demo.img/A/KIT 1/KICK.S"}, "demo.img/A/KIT 1/KICK.S"},
      {{"rm", "-r", "demo.img/A"}, "demo.img/A"},
      {{"mv", "demo.img/A/KIT 1/KICK.S", "kick.s"}, "demo.img/A/KIT 1/KICK.S"},
      {{"mv", "new.wav", "demo.img/A/KIT 1/"}, "demo.img/A/KIT 1/"},
      {{"mkdir", "demo.img/A/NEW"}, "demo.img/A/NEW"},
      {{"cp", "new.wav", "demo.img/A/KIT 1/"}, "demo.img/A/KIT 1/"},
      {{"extract", "disc", "demo.img/B"}, "demo.img/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.path);
    ExpectOneErrorLine(Run(c.args), "sampler discs are read-only", c.path);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"demo.img", "disc", "new.wav"}));
}

}  // namespace
}  // namespace KelvoTest
