// The tool on a disc it built: mkdisc, then every view of the disc compared as a whole (ls, info,
// drives, du, cat), and extract giving the folder back byte for byte from a plain image and
// from BIN/CUE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolDisc = ToolTest;

const char kLongListing[] =
    "dr---      -  partition  A/\n"
    "dr---      -  volume     A/KIT 1/\n"
    "-----  30000  sample     A/KIT 1/KICK.S\n"
    "-----    800  program    A/KIT 1/KIT 1.P\n"
    "-----   8192  sample     A/KIT 1/SNARE.S\n"
    "dr---      -  volume     A/KIT 2/\n"
    "-----      0  sample     A/KIT 2/HAT.S\n"
    "dr---      -  partition  B/\n"
    "dr---      -  volume     B/PIANO/\n"
    "-----  60001  sample     B/PIANO/C3.S\n"
    "-----    600  program    B/PIANO/PIANO.P\n";

TEST_F(ToolDisc, MkdiscSaysWhatItWrote) {
  Lay("disc", DemoDiscTree());
  const ToolResult made = Run({"mkdisc", "-l", "DEMO DISC", "disc", "demo.img"});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.out, "wrote demo.img: 2 partitions, 3 volumes, 6 files (99593 bytes)\n");
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"demo.img", "disc"}));
}

TEST_F(ToolDisc, ListingsOfTheWholeDiscAndOfItsParts) {
  MakeDemoImage("demo.img");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"ls", "-r", "-l", "demo.img"}, kLongListing},
      {{"ls", "demo.img"}, "A/\nB/\n"},
      {{"ls", "-r", "demo.img"},
       "A/\nA/KIT 1/\nA/KIT 1/KICK.S\nA/KIT 1/KIT 1.P\nA/KIT 1/SNARE.S\nA/KIT 2/\nA/KIT 2/HAT.S\n"
       "B/\nB/PIANO/\nB/PIANO/C3.S\nB/PIANO/PIANO.P\n"},
      {{"ls", "-r", "-d", "demo.img"}, "A/\nA/KIT 1/\nA/KIT 2/\nB/\nB/PIANO/\n"},
      {{"ls", "-r", "-f", "-p", "*.P", "demo.img"}, "A/KIT 1/KIT 1.P\nB/PIANO/PIANO.P\n"},
      {{"--ignore-partitions", "ls", "-l", "demo.img"},
       "dr---  -  volume  A/KIT 1/\ndr---  -  volume  A/KIT 2/\ndr---  -  volume  B/PIANO/\n"},
      {{"ls", "-l", "demo.img/A/KIT 1"},
       "-----  30000  sample   KICK.S\n-----    800  program  KIT 1.P\n"
       "-----   8192  sample   SNARE.S\n"},
      {{"ls", "-l", "demo.img/B/PIANO/C3.S"}, "-----  60001  sample  demo.img/B/PIANO/C3.S\n"},
      {{"ls", "demo.img/A", "demo.img/B/"},
       "demo.img/A:\nKIT 1/\nKIT 2/\n\ndemo.img/B/:\nPIANO/\n"},
      {{"--cd", "S=demo.img", "ls", "-r", "-l", "/DRUX_S/"}, kLongListing},
      {{"--cd", "S=demo.img", "ls", "SA:KIT 1\\KICK.S"}, "SA:KIT 1\\KICK.S\n"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(ToolDisc, InfoShowsTheLayoutOfTheDiscOrOfOnePart) {
  MakeDemoImage("demo.img");
  const std::string head = "disc        /DRUX_S/\nimage       " + Path("demo.img") +
                           "\nlabel       DEMO DISC\npartitions  2\n\n";
  const std::string a =
      "partition A: 10 blocks from sector 0, 2 volumes\n"
      "  KIT 1 (table entry 0, directory block 1): 3 entries\n"
      "    KICK   sample   30000\n"
      "    KIT 1  program    800\n"
      "    SNARE  sample    8192\n"
      "  KIT 2 (table entry 1, directory block 9): 1 entry\n"
      "    HAT  sample  0\n";
  const std::string b =
      "partition B: 11 blocks from sector 40, 1 volume\n"
      "  PIANO (table entry 0, directory block 1): 2 entries\n"
      "    C3     sample   60001\n"
      "    PIANO  program    600\n";
  const struct {
    std::string path;
    std::string out;
  } cases[] = {
      {"/DRUX_S/", head + a + b},
      {"/DRUX_S/B/", head + b},
      {"/DRUX_S/A/KIT 2/", head + "partition A: 10 blocks from sector 0, 1 volume\n" +
                               "  KIT 2 (table entry 1, directory block 9): 1 entry\n" +
                               "    HAT  sample  0\n"},
      {"/DRUX_S/B/PIANO/C3.S",
       "file        /DRUX_S/B/PIANO/C3.S\ntype        sample\n"
       "size        60001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ToolResult result = Run({"--cd", "S=demo.img", "info", c.path});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(ToolDisc, InfoOfAHostFile) {
  Write("kick.wav", "RIFF");
  const ToolResult result = Run({"info", "kick.wav"});
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 7u) << result.out;
  std::string host = "C:" + Path("kick.wav");
  for (char& c : host) c = c == '/' ? '\\' : c;
  EXPECT_EQ(lines[0], "path        " + host);
  EXPECT_EQ(lines[1], "kind        file");
  EXPECT_EQ(lines[2], "size        4");
  EXPECT_EQ(lines[3], "attributes  ----a");
  for (size_t i = 4; i < 7; ++i) {
    EXPECT_EQ(lines[i].size(), std::string("modified    2024-05-01 12:34:56").size()) << lines[i];
  }
}

TEST_F(ToolDisc, DrivesShowsTheDiscWithItsLabelAndPartitions) {
  MakeDemoImage("demo.img");
  const ToolResult result = Run({"--cd", "S=demo.img", "drives"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front().substr(0, 21), "DRIVE  TYPE    SHORT ");
  EXPECT_EQ(lines.front().substr(lines.front().size() - 27), "FREE  LABEL      PARTITIONS");
  EXPECT_EQ(lines[1].substr(0, 14), "C:     fixed  ");
  const std::string& disc = lines.back();
  EXPECT_EQ(disc.substr(0, 34), "S:     cd-rom  DRUX_S  DEMO DISC  ");
  EXPECT_EQ(disc.substr(disc.size() - 24), "-  DEMO DISC           2");
}

TEST_F(ToolDisc, DuAndCatMeasureAndReadTheFilesOnTheDisc) {
  MakeDemoImage("demo.img");
  EXPECT_EQ(Run({"du", "demo.img"}).out, "99593\tdemo.img\n");
  EXPECT_EQ(Run({"du", "demo.img/B"}).out, "60601\tdemo.img/B\n");
  EXPECT_EQ(Run({"du", "demo.img/A/KIT 1/KICK.S"}).out, "30000\tdemo.img/A/KIT 1/KICK.S\n");
  const TreeSnapshot tree = DemoDiscTree();
  for (const char* file : {"A/KIT 1/KICK.S", "A/KIT 2/HAT.S", "B/PIANO/C3.S"}) {
    SCOPED_TRACE(file);
    const ToolResult read = Run({"cat", std::string("demo.img/") + file});
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.out, tree.at(file));
  }
}

TEST_F(ToolDisc, ExtractGivesTheFolderBackFromAPlainImageAndFromBinCue) {
  for (const char* image : {"demo.img", "demo.cue"}) {
    SCOPED_TRACE(image);
    MakeDemoImage(image);
    const ToolResult out = Run({"extract", image, "out"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.err, "");
    EXPECT_EQ(out.out, "extracted 6 files (99593 bytes) into out\n");
    EXPECT_EQ(Tree("out"), DemoDiscTree());
    Remove("out");
  }
  EXPECT_TRUE(Exists("demo.bin"));
  EXPECT_EQ(Contents("demo.cue"),
            "FILE \"demo.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
}

TEST_F(ToolDisc, ExtractOfAPartitionAVolumeOrAFile) {
  MakeDemoImage("demo.img");
  const TreeSnapshot tree = DemoDiscTree();
  EXPECT_EQ(Run({"extract", "-q", "demo.img/B", "b"}).status, 0);
  EXPECT_EQ(Tree("b"), (TreeSnapshot{{"PIANO/", ""},
                                     {"PIANO/C3.S", tree.at("B/PIANO/C3.S")},
                                     {"PIANO/PIANO.P", tree.at("B/PIANO/PIANO.P")}}));
  EXPECT_EQ(Run({"extract", "-q", "-p", "*.S", "demo.img/A/KIT 1/", "kit"}).status, 0);
  EXPECT_EQ(Tree("kit"), (TreeSnapshot{{"KICK.S", tree.at("A/KIT 1/KICK.S")},
                                       {"SNARE.S", tree.at("A/KIT 1/SNARE.S")}}));
  // One file, named in any case; a name that merely begins like it is not taken along.
  Lay("more", {{"A/", ""}, {"A/V/", ""}, {"A/V/KICK.S", "1"}, {"A/V/KICK 2.S", "2"}});
  ASSERT_EQ(Run({"mkdisc", "more", "more.img"}).status, 0);
  const ToolResult one = Run({"extract", "more.img/A/V/kick.s", "one"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "extracted 1 file (1 bytes) into one\n");
  EXPECT_EQ(Tree("one"), (TreeSnapshot{{"KICK.S", "1"}}));
}

TEST_F(ToolDisc, ImagesNamedAsPathsTakeTheFirstFreeDrivesAndEachKeepsItsOwn) {
  MakeDemoImage("demo.img");
  Lay("other", {{"A/", ""}, {"A/ONLY/", ""}, {"A/ONLY/ONE.P", "x"}});
  ASSERT_EQ(Run({"mkdisc", "-q", "other", "other.cue"}).status, 0);
  const ToolResult result = Run({"ls", "-r", "demo.img/B", "other.cue", "demo.img/B/PIANO"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "demo.img/B:\nPIANO/\nPIANO/C3.S\nPIANO/PIANO.P\n\n"
            "other.cue:\nA/\nA/ONLY/\nA/ONLY/ONE.P\n\n"
            "demo.img/B/PIANO:\nC3.S\nPIANO.P\n");
}

TEST_F(ToolDisc, AnyNumberOfImagesFitIntoOneCommand) {
  // More images than drive letters (D: to Z:): each is put in, used and taken out in turn.
  constexpr int kImages = 30;
  MakeDemoImage("demo.img");
  const std::string image = Contents("demo.img");
  std::vector<std::string> listing = {"ls", "-r"};
  std::vector<std::string> copying = {"cp"};
  std::string expected;
  for (int i = 1; i <= kImages; ++i) {
    const std::string name = "d" + std::to_string(i) + ".img";
    Write(name, image);
    listing.push_back(name + "/B");
    copying.push_back(name + "/A/KIT 1/KICK.S");
    expected += (i > 1 ? "\n" : "") + name + "/B:\nPIANO/\nPIANO/C3.S\nPIANO/PIANO.P\n";
  }
  // A disc of --cd keeps its drive all along.
  listing.insert(listing.begin(), {"--cd", "S=demo.img"});
  listing.push_back("/DRUX_S/A/KIT 2/");
  expected += "\n/DRUX_S/A/KIT 2/:\nHAT.S\n";
  const ToolResult listed = Run(listing);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, expected);

  // The last copy replaces the earlier ones, so -f; every one was read from its own image.
  copying.insert(copying.begin() + 1, "-f");
  copying.push_back("out/");
  const ToolResult copied = Run(copying);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(Tree("out"), (TreeSnapshot{{"KICK.S", DemoDiscTree().at("A/KIT 1/KICK.S")}}));
}

}  // namespace
}  // namespace KelvoTest
