// kelvo mkdisc refusing what cannot go onto a disc (bad names, entries at the wrong level, gaps
// in the partition letters, files too large, too much content, images that exist, names of no
// image kind): each refusal names the entry, and nothing is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

class ToolMkdisc : public ToolTest {
 protected:
  // A file of `size` bytes without data behind it.
  void Sparse(const std::string& relative, off_t size) const {
    Write(relative, "");
    ASSERT_EQ(truncate(Path(relative).c_str(), size), 0) << relative;
  }
  void ExpectNothingWritten() const { EXPECT_EQ(Names(), std::vector<std::string>{"disc"}); }
};

TEST_F(ToolMkdisc, EntriesThatCannotGoOntoTheDiscAreNamed) {
  const struct {
    const char* entry;  // added to a good disc folder; ending with "/" for a folder
    const char* what;
    const char* named;
  } cases[] = {
      {"A/V/kick.S", "name outside the disc's alphabet (0-9, A-Z, space, # + - .)",
       "disc/A/V/kick.S"},
      {"A/V/K_1.S", "name outside the disc's alphabet (0-9, A-Z, space, # + - .)",
       "disc/A/V/K_1.S"},
      {"A/V/ABCDEFGHIJKLM.S", "name longer than 12 characters", "disc/A/V/ABCDEFGHIJKLM.S"},
      {"A/V/KICK .S", "name ends with a space, which the disc drops", "disc/A/V/KICK .S"},
      {"A/V/.S", "an empty name cannot go onto the disc", "disc/A/V/.S"},
      {"A/V/KICK.WAV", "not a sample (.S) or program (.P)", "disc/A/V/KICK.WAV"},
      {"A/V/KICK.s", "not a sample (.S) or program (.P)", "disc/A/V/KICK.s"},
      {"A/V/README", "not a sample (.S) or program (.P)", "disc/A/V/README"},
      {"A/lower/", "name outside the disc's alphabet (0-9, A-Z, space, # + - .)", "disc/A/lower/"},
      {"A/THIRTEEN CHAR/", "name longer than 12 characters", "disc/A/THIRTEEN CHAR/"},
      {"A/V/SUB/", "no folders inside a volume", "disc/A/V/SUB/"},
      {"A/KICK.S", "not in a volume folder", "disc/A/KICK.S"},
      {"README", "not a partition folder (A, B, C, ...)", "disc/README"},
      {"C/", "partition folders are named A, B, C, ... in turn; this one should be B", "disc/C/"},
      {"b/", "partition folders are named A, B, C, ... in turn; this one should be B", "disc/b/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Lay("disc", {{"A/", ""}, {"A/V/", ""}, {"A/V/GOOD.S", "good"}});
    const std::string entry = std::string("disc/") + c.entry;
    if (entry.back() == '/') {
      Lay(entry, {});
    } else {
      Write(entry, "data");
    }
    ExpectOneErrorLine(Run({"mkdisc", "disc", "x.img"}), c.what, c.named);
    ExpectNothingWritten();
    Remove("disc");
  }
}

TEST_F(ToolMkdisc, OnlyRegularFilesAreReadAndLinksLeadToThem) {
  Lay("disc", {{"A/", ""}, {"A/V/", ""}, {"A/V/GOOD.S", "good"}});
  ASSERT_EQ(mkfifo(Path("disc/A/V/PIPE.S").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("disc/A/V/ZERO.S").c_str()), 0);
  const ToolResult refused = Run({"mkdisc", "disc", "x.img"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "kelvo: not a regular file: disc/A/V/PIPE.S\nkelvo: not a regular file: "
            "disc/A/V/ZERO.S\n");
  ExpectNothingWritten();

  // A link to a regular file stands for that file, and extracts as a copy of it.
  Remove("disc/A/V/PIPE.S");
  Remove("disc/A/V/ZERO.S");
  Write("elsewhere.s", "linked bytes");
  ASSERT_EQ(symlink(Path("elsewhere.s").c_str(), Path("disc/A/V/LINK.S").c_str()), 0);
  ASSERT_EQ(Run({"mkdisc", "-q", "disc", "x.img"}).status, 0);
  ASSERT_EQ(Run({"extract", "-q", "x.img", "out"}).status, 0);
  EXPECT_EQ(Tree("out"),
            (TreeSnapshot{
                {"A/", ""}, {"A/V/", ""}, {"A/V/GOOD.S", "good"}, {"A/V/LINK.S", "linked bytes"}}));
}

TEST_F(ToolMkdisc, EveryBadEntryIsNamedInOneRun) {
  Lay("disc", {{"A/", ""}, {"A/V/", ""}, {"A/V/kick.S", ""}, {"A/V/SNARE.WAV", ""}});
  const ToolResult result = Run({"mkdisc", "disc", "x.img"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "kelvo: name outside the disc's alphabet (0-9, A-Z, space, # + - .): disc/A/V/kick.S\n"
            "kelvo: not a sample (.S) or program (.P): disc/A/V/SNARE.WAV\n");
  ExpectNothingWritten();
}

TEST_F(ToolMkdisc, ContentsThatDoNotFitAreRefusedAtTheFirstFileThatDoesNot) {
  // A file of 16777216 bytes, one more than a directory entry can say.
  Lay("disc", {{"A/", ""}, {"A/V/", ""}});
  Sparse("disc/A/V/BIG.S", 16777216);
  ExpectOneErrorLine(Run({"mkdisc", "disc", "x.img"}),
                     "larger than the 16777215 bytes a disc file holds", "disc/A/V/BIG.S");
  ExpectNothingWritten();
  Remove("disc");

  // 16000000 bytes take 1954 blocks: the 34th such file overflows a partition's 65535 blocks.
  Lay("disc", {{"A/", ""}, {"A/V/", ""}});
  for (int i = 1; i <= 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "disc/A/V/F%02d.S", i);
    Sparse(name, 16000000);
  }
  ExpectOneErrorLine(Run({"mkdisc", "disc", "x.img"}),
                     "does not fit into partition A (65535 blocks of 8192 bytes at most)",
                     "disc/A/V/F34.S");
  ExpectNothingWritten();
  Remove("disc");

  // Five such partitions of 33 files would make an image of more than 2 GiB.
  for (const char partition : {'A', 'B', 'C', 'D', 'E'}) {
    const std::string folder = std::string("disc/") + partition + "/V/";
    Lay(folder, {});
    for (int i = 1; i <= 33; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.S", i);
      Sparse(folder + name, 16000000);
    }
  }
  const ToolResult full = Run({"mkdisc", "disc", "x.img"});
  EXPECT_EQ(full.status, 1);
  const std::string what = "kelvo: does not fit on the disc (its image stays below 2 GiB): ";
  EXPECT_EQ(full.err.rfind(what + "disc/E/V/F", 0), 0u) << full.err;
  EXPECT_EQ(Lines(full.err).size(), 1u) << full.err;
  ExpectNothingWritten();
}

TEST_F(ToolMkdisc, ExistingFilesAreKeptWithoutDashFAndFailedWritesLeaveNothing) {
  Lay("disc", {{"A/", ""}, {"A/V/", ""}, {"A/V/KICK.S", "thump"}});
  Write("x.img", "keep me");
  ExpectOneErrorLine(Run({"mkdisc", "disc", "x.img"}), "already exists (use -f to replace it)",
                     "x.img");
  EXPECT_EQ(Contents("x.img"), "keep me");

  Write("x.bin", "keep me too");
  ExpectOneErrorLine(Run({"mkdisc", "disc", "x.cue"}), "already exists (use -f to replace it)",
                     "x.bin");
  EXPECT_FALSE(Exists("x.cue"));
  EXPECT_EQ(Contents("x.bin"), "keep me too");

  // Each with the host's reason.
  ExpectOneErrorLine(Run({"mkdisc", "disc", "missing/x.img"}), "cannot write missing/x.img",
                     "No such file or directory");
  ExpectOneErrorLine(Run({"mkdisc", "disc", "x.img/y.img"}), "cannot write x.img/y.img",
                     "Not a directory");
  ExpectOneErrorLine(Run({"mkdisc", "nosuch", "y.img"}), "no such file or folder", "nosuch");
  ExpectOneErrorLine(Run({"mkdisc", "x.img", "y.img"}), "not a folder", "x.img");
  Lay("empty", {});
  ExpectOneErrorLine(Run({"mkdisc", "empty", "y.img"}), "no partition folders (A, B, C, ...) in",
                     "empty");
  EXPECT_EQ(Names(), (std::vector<std::string>{"disc", "empty", "x.bin", "x.img"}));
}

}  // namespace
}  // namespace KelvoTest
