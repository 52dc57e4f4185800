// kelvo extract and the other disc commands on what goes wrong: -n writing nothing, existing
// files kept unless -f, items left out, damaged discs, images that are no sampler discs, and
// destinations that cannot be written. Each failure is one line, and nothing is half-written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolExtract = ToolTest;

TEST_F(ToolExtract, DryRunSaysWhatWouldBeWrittenAndWritesNothing) {
  MakeDemoImage("demo.img");
  const ToolResult result = Run({"extract", "-n", "demo.img", "out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "out/A/\nout/A/KIT 1/\nout/A/KIT 1/KICK.S\nout/A/KIT 1/KIT 1.P\nout/A/KIT 1/SNARE.S\n"
            "out/A/KIT 2/\nout/A/KIT 2/HAT.S\nout/B/\nout/B/PIANO/\nout/B/PIANO/C3.S\n"
            "out/B/PIANO/PIANO.P\nwould extract 6 files (99593 bytes) into out\n");
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ToolExtract, ExistingFilesAreKeptUnlessForced) {
  MakeDemoImage("demo.img");
  Write("out/B/PIANO/C3.S", "mine");
  const ToolResult dry = Run({"extract", "-n", "demo.img/B", "out/B"});
  EXPECT_EQ(dry.out,
            "out/B/PIANO/C3.S (exists, kept)\nout/B/PIANO/PIANO.P\n"
            "would extract 1 file (600 bytes) into out/B\n");
  const ToolResult kept = Run({"extract", "demo.img", "out"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.err, "");
  EXPECT_EQ(kept.out,
            "extracted 5 files (39592 bytes) into out; kept 1 existing file (-f replaces them)\n");
  EXPECT_EQ(Contents("out/B/PIANO/C3.S"), "mine");
  const ToolResult forced = Run({"extract", "-f", "demo.img", "out"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(forced.out, "extracted 6 files (99593 bytes) into out\n");
  EXPECT_EQ(Tree("out"), DemoDiscTree());
}

TEST_F(ToolExtract, ItemsThatWouldLandOutsideTheDestinationAreNamed) {
  // Volumes named "." and ".." are in the disc's alphabet; the rest of the disc comes out.
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("GOOD", {KelvoDisc::File("KICK", 'S', {1, 2, 3})}, 0));
  a.volumes.push_back(KelvoDisc::Volume("..", {KelvoDisc::File("UP", 'S', {4})}, 1));
  a.volumes.push_back(KelvoDisc::Volume(".", {KelvoDisc::File("HERE", 'S', {5})}, 2));
  // A second ".." has a name of its own, which stays inside.
  a.volumes.push_back(KelvoDisc::Volume("..", {KelvoDisc::File("UP", 'S', {6})}, 3));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(a);
  const auto image = WriteDisc(disc);
  const ToolResult result = Run({"extract", image->Path(), "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "extracted 2 files (4 bytes) into out\n");
  EXPECT_EQ(
      result.err,
      "kelvo: left out: its name leads outside the destination: " + image->Path() + "/A/../\n" +
          "kelvo: left out: its name leads outside the destination: " + image->Path() + "/A/./\n");
  EXPECT_EQ(Tree(""), (TreeSnapshot{{"out/", ""},
                                    {"out/A/", ""},
                                    {"out/A/GOOD/", ""},
                                    {"out/A/GOOD/KICK.S", "\x01\x02\x03"},
                                    {"out/A/..~2/", ""},
                                    {"out/A/..~2/UP.S", "\x06"}}));

  // A host folder extracted into its own tree: that part of the tree stays out.
  Lay("src", {{"a.wav", "alpha"}, {"sub/", ""}, {"sub/b.wav", "beta"}});
  const ToolResult own = Run({"extract", "src", "src/sub/copy"});
  EXPECT_EQ(own.status, 1);
  EXPECT_EQ(own.err,
            "kelvo: left out: its name leads outside the destination: src/sub/\n"
            "kelvo: left out: its name leads outside the destination: src/sub/b.wav\n");
  EXPECT_EQ(Tree("src"), (TreeSnapshot{{"a.wav", "alpha"},
                                       {"sub/", ""},
                                       {"sub/b.wav", "beta"},
                                       {"sub/copy/", ""},
                                       {"sub/copy/a.wav", "alpha"}}));
}

TEST_F(ToolExtract, AFileWhoseBlocksAreMissingIsNamedAndNeverHalfWritten) {
  KelvoDisc::Volume volume("V", {KelvoDisc::File("FIRST", 'S', PatternBytes(5000, 1)),
                                 KelvoDisc::File("LAST", 'S', PatternBytes(60000, 2))});
  for (KelvoDisc::File& file : volume.files) file.chain = KelvoDisc::Chain::Sequential;
  KelvoDisc::Disc disc;
  disc.partitions.emplace_back();
  disc.partitions[0].volumes.push_back(volume);
  // The last file's blocks are the image's last: cut two and a bit of them off.
  disc.truncateTo = KelvoDisc::Build(disc).bytes.size() - 2 * 8192 - 100;
  const auto image = WriteDisc(disc);
  const ToolResult result = Run({"extract", image->Path(), "out"});
  EXPECT_EQ(result.status, 1);
  // The cut took the end mark after partition A too: what may follow it is named as unread.
  EXPECT_EQ(result.err, "kelvo: cannot extract " + image->Path() +
                            "/A/V/LAST.S to out/A/V/LAST.S: Input/output error\n"
                            "kelvo: cannot read the partition header: " +
                            image->Path() + "/B/\n");
  EXPECT_EQ(result.out, "extracted 1 file (5000 bytes) into out\n");
  const std::vector<uint8_t> first = PatternBytes(5000, 1);
  EXPECT_EQ(Tree("out"), (TreeSnapshot{{"A/", ""},
                                       {"A/V/", ""},
                                       {"A/V/FIRST.S", std::string(first.begin(), first.end())}}));
  ExpectOneErrorLine(Run({"cat", image->Path() + "/A/V/LAST.S"}),
                     "cannot read " + image->Path() + "/A/V/LAST.S", "Input/output error");
}

TEST_F(ToolExtract, AVolumeWhoseDirectoryCannotBeReadIsNamed) {
  KelvoDisc::Disc disc;
  disc.partitions.emplace_back();
  disc.partitions[0].volumes.push_back(
      KelvoDisc::Volume("GOOD", {KelvoDisc::File("K", 'S', {1})}, 0));
  KelvoDisc::Volume bad("BAD", {KelvoDisc::File("X", 'S', {2})}, 1);
  bad.directoryBlockField = 0xFFFF;  // far past the end of the image
  disc.partitions[0].volumes.push_back(bad);
  const auto image = WriteDisc(disc);
  const ToolResult listed = Run({"ls", "-r", image->Path()});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, "A/\nA/GOOD/\nA/GOOD/K.S\nA/BAD/\n");
  EXPECT_EQ(listed.err,
            "kelvo: cannot read the volume's directory: " + image->Path() + "/A/BAD/\n");
  const ToolResult direct = Run({"ls", image->Path() + "/A/BAD"});
  EXPECT_EQ(direct.status, 1);
  EXPECT_EQ(direct.err, "kelvo: cannot read the volume's directory: " + image->Path() + "/A/BAD\n");
  const ToolResult info = Run({"--cd", "S=" + image->Path(), "info", "/DRUX_S/"});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.err, "kelvo: cannot read the volume's directory: /DRUX_S/A/BAD/\n");
}

TEST_F(ToolExtract, ImagesThatAreNoSamplerDiscsAndPlacesNotOnTheDisc) {
  KelvoDisc::Disc broken = OneVolumeDisc("V", {KelvoDisc::File("K", 'S', {1})});
  broken.badChecksum = true;
  const auto checksum = WriteDisc(broken);
  const auto iso = std::make_unique<DiscImageFile>(KelvoDisc::BuildIsoImage("DATA"));
  for (const std::string& image : {checksum->Path(), iso->Path()}) {
    SCOPED_TRACE(image);
    for (const char* command : {"ls", "info", "du"}) {
      ExpectOneErrorLine(Run({command, image}), "not a sampler disc", image);
    }
    ExpectOneErrorLine(Run({"extract", image, "out"}), "not a sampler disc", image);
  }
  Write("junk.img", "not even one sector");
  const ToolResult junk = Run({"ls", "junk.img"});
  EXPECT_EQ(junk.status, 1);
  EXPECT_EQ(junk.err.rfind("kelvo: cannot use the disc image (", 0), 0u) << junk.err;
  EXPECT_EQ(junk.err.substr(junk.err.size() - 12), "): junk.img\n") << junk.err;
  EXPECT_EQ(Lines(junk.err).size(), 1u);

  MakeDemoImage("demo.img");
  const struct {
    std::vector<std::string> args;
    std::string what;
    std::string path;
  } cases[] = {
      {{"ls", "demo.img/C"}, "no such partition", "demo.img/C"},
      {{"ls", "demo.img/c"}, "no such partition", "demo.img/c"},
      {{"extract", "demo.img/A/DRUMS", "out"}, "no such volume", "demo.img/A/DRUMS"},
      {{"cat", "demo.img/A/KIT 1/NOPE.S"}, "no such file", "demo.img/A/KIT 1/NOPE.S"},
      {{"cat", "demo.img/A/KIT 1/KIT 1.S"}, "no such file", "demo.img/A/KIT 1/KIT 1.S"},
      {{"ls", "demo.img/A/KIT 1/SUB/"}, "no folders inside a volume", "demo.img/A/KIT 1/SUB/"},
      {{"cat", "demo.img/A/"}, "not a file", "demo.img/A/"},
      {{"ls", "/DRUX_Q/"}, "no such drive", "/DRUX_Q/"},
      {{"--cd", "S=demo.img", "ls", "QA:KIT 1\\KICK.S"}, "no such drive", "QA:KIT 1\\KICK.S"},
      {{"extract", "nosuch.img", "out"}, "no such file or folder", "nosuch.img"},
      {{"extract", "-p", "*.X", "demo.img", "out"}, "no file matches the patterns", "demo.img"},
      {{"--cd", "S=demo.img", "extract", "demo.img", "/DRUX_S/A/"},
       "sampler discs are read-only",
       "/DRUX_S/A/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectOneErrorLine(Run(c.args), c.what, c.path);
  }
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ToolExtract, DestinationsThatCannotBeWrittenAreRefusedWithNothingWritten) {
  MakeDemoImage("demo.img");
  Write("file", "a file");
  ExpectOneErrorLine(Run({"extract", "demo.img", "file"}), "not a folder", "file");
  ExpectOneErrorLine(Run({"extract", "demo.img", "file/sub"}), "cannot make the folder file/sub",
                     "Not a directory");
  EXPECT_EQ(Contents("file"), "a file");
  EXPECT_EQ(Names(), (std::vector<std::string>{"demo.img", "disc", "file"}));
}

}  // namespace
}  // namespace KelvoTest
