// Discs whose names come again, through the tool: two samples of one name in a volume and two
// volumes of one name in a partition each come out under a name of their own (NAME~2), in
// extract, cp, ls and info alike, and nothing written in a run replaces anything else written
// in it. Also a folder where a file must go, and partition letters in either case.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

// One disc with repeated names is built in memory, written to an image, and put through the
// commands, which must all agree on the same numbered names. RepeatedDisc and kRepeatedTree
// describe that disc as it goes in and as it comes out, so a change to one needs the same change
// in the other, and in the counts and listings spelled out in the tests. The last test stands
// apart: it uses the demo image and puts a folder where an extracted file has to go.
KelvoDisc::File Holding(const char* name, uint8_t type, const std::string& text) {
  // The text goes in without a terminating zero, so "k1" is a file of 2 bytes, and the six files
  // of the disc add up to the 12 bytes in the summaries.
  return KelvoDisc::File(name, type, std::vector<uint8_t>(text.begin(), text.end()));
}

// A: KIT (entry 0) with KICK three times as a sample and once as a program, KIT again (entry
// 1). B: KIT.
KelvoDisc::Disc RepeatedDisc() {
  KelvoDisc::Partition a;
  // The program sits between the samples on purpose: it stays KICK.P, and the sample after it
  // becomes KICK~3, not KICK~4, because names are counted together with their extension.
  a.volumes.push_back(KelvoDisc::Volume("KIT",
                                        {Holding("KICK", 'S', "k1"), Holding("KICK", 'S', "k2"),
                                         Holding("KICK", 'P', "p1"), Holding("KICK", 'S', "k3")},
                                        0));
  a.volumes.push_back(KelvoDisc::Volume("KIT", {Holding("HAT", 'S', "h1")}, 1));
  KelvoDisc::Partition b;
  // The same volume name as in A, but it stays plain KIT, as the count starts anew in each
  // partition.
  b.volumes.push_back(KelvoDisc::Volume("KIT", {Holding("HAT", 'S', "hb")}, 0));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  return disc;
}

const TreeSnapshot kRepeatedTree = {
    {"A/", ""},
    {"A/KIT/", ""},
    {"A/KIT/KICK.S", "k1"},
    {"A/KIT/KICK~2.S", "k2"},
    {"A/KIT/KICK.P", "p1"},
    {"A/KIT/KICK~3.S", "k3"},
    {"A/KIT~2/", ""},
    {"A/KIT~2/HAT.S", "h1"},
    {"B/", ""},
    {"B/KIT/", ""},
    {"B/KIT/HAT.S", "hb"},
};

class ToolRepeatedNames : public ToolTest {
 protected:
  // GoogleTest makes a new fixture object for each test, so every test has an image of its own,
  // written before its body runs.
  std::unique_ptr<DiscImageFile> image = WriteDisc(RepeatedDisc());
  // Gives the image itself for an empty `rest`, and otherwise a path into it, such as the image's
  // path followed by /A/KIT~2.
  std::string Disc(const std::string& rest = "") const {
    return image->Path() + (rest.empty() ? "" : "/" + rest);
  }
};

TEST_F(ToolRepeatedNames, ExtractWritesEveryEntryUnderItsOwnName) {
  // The dry run comes first, while "out" does not exist: had it written anything, the next run
  // would report kept files instead of six extracted ones.
  const ToolResult dry = Run({"extract", "-n", Disc(), "out"});
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(dry.out,
            "out/A/\nout/A/KIT/\nout/A/KIT/KICK.S\nout/A/KIT/KICK~2.S\nout/A/KIT/KICK.P\n"
            "out/A/KIT/KICK~3.S\nout/A/KIT~2/\nout/A/KIT~2/HAT.S\nout/B/\nout/B/KIT/\n"
            "out/B/KIT/HAT.S\nwould extract 6 files (12 bytes) into out\n");
  const ToolResult result = Run({"extract", Disc(), "out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "extracted 6 files (12 bytes) into out\n");
  EXPECT_EQ(Tree("out"), kRepeatedTree);
  // The names are the disc's own: a second run finds every file where the first put it.
  const ToolResult again = Run({"extract", Disc(), "out"});
  EXPECT_EQ(again.out,
            "extracted 0 files (0 bytes) into out; kept 6 existing files (-f replaces them)\n");
  // With -f the files are written over in place; a further number such as KICK~4.S would show up
  // in the tree.
  const ToolResult forced = Run({"extract", "-f", Disc(), "out"});
  EXPECT_EQ(forced.out, "extracted 6 files (12 bytes) into out\n");
  EXPECT_EQ(Tree("out"), kRepeatedTree);
}

TEST_F(ToolRepeatedNames, EveryNumberedNameReachesItsEntry) {
  const ToolResult volume = Run({"extract", Disc("A/KIT~2"), "volume"});
  EXPECT_EQ(volume.status, 0) << volume.err;
  EXPECT_EQ(Tree("volume"), (TreeSnapshot{{"HAT.S", "h1"}}));
  // The name is found without regard to case, but the file is written under the disc's spelling,
  // KICK~2.S.
  const ToolResult one = Run({"extract", Disc("A/KIT/kick~2.s"), "one"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Tree("one"), (TreeSnapshot{{"KICK~2.S", "k2"}}));
  // KICK~3.S keeps its number although no other KICK is copied with it: the number comes from the
  // disc, not from what is already in the target folder.
  const ToolResult copied = Run({"cp", Disc("A/KIT/KICK~3.S"), Disc("A/KIT~2/HAT.S"), "cp/"});
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_EQ(Tree("cp"), (TreeSnapshot{{"KICK~3.S", "k3"}, {"HAT.S", "h1"}}));
  EXPECT_EQ(Run({"cat", Disc("A/KIT/KICK~2.S")}).out, "k2");
  EXPECT_EQ(Run({"cat", Disc("A/KIT/KICK.S")}).out, "k1");
  // A number no entry has names nothing.
  ExpectOneErrorLine(Run({"cat", Disc("A/KIT/KICK~4.S")}), "no such file", Disc("A/KIT/KICK~4.S"));
  ExpectOneErrorLine(Run({"ls", Disc("A/KIT~3")}), "no such volume", Disc("A/KIT~3"));
}

TEST_F(ToolRepeatedNames, LsListsWhatExtractWrites) {
  std::vector<std::string> written;
  for (const auto& entry : kRepeatedTree) written.push_back(entry.first);
  std::vector<std::string> listed = Lines(Run({"ls", "-r", Disc()}).out);
  // ls keeps the order of the disc, with KICK~2.S before KICK.P. Only this list is sorted, so the
  // comparison relies on the snapshot giving its names in string order.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, written);
  const ToolResult sizes = Run({"ls", "-l", Disc("A/KIT")});
  EXPECT_EQ(sizes.status, 0) << sizes.err;
  EXPECT_EQ(Lines(sizes.out), (std::vector<std::string>{
                                  "-----  2  sample   KICK.S",
                                  "-----  2  sample   KICK~2.S",
                                  "-----  2  program  KICK.P",
                                  "-----  2  sample   KICK~3.S",
                              }));
  EXPECT_EQ(Run({"--ignore-partitions", "ls", Disc()}).out, "A/KIT/\nA/KIT~2/\nB/KIT/\n");
}

TEST_F(ToolRepeatedNames, InfoShowsEachVolumeWithItsOwnEntries) {
  const ToolResult result = Run({"info", Disc("A")});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  // The second KIT, with its one entry, not the first one's four.
  const auto second = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    // info heads both volumes with the plain name KIT, so the table entry is what tells the second
    // from the first.
    return line.rfind("  KIT (table entry 1, ", 0) == 0;
  });
  ASSERT_NE(second, lines.end()) << result.out;
  EXPECT_EQ(second->substr(second->find("): ")), "): 1 entry");
  ASSERT_NE(second + 1, lines.end());
  EXPECT_EQ(second[1], "    HAT  sample  2");
  // The listing must end here; entries of the first KIT showing up under the second would make it
  // longer.
  EXPECT_EQ(second + 2, lines.end());
}

TEST_F(ToolRepeatedNames, PartitionLettersAreTakenInEitherCase) {
  EXPECT_EQ(Run({"ls", Disc("b")}).out, "KIT/\n");
  EXPECT_EQ(Run({"ls", Disc("b/kit")}).out, "HAT.S\n");
  EXPECT_EQ(Run({"cat", Disc("b/KIT/HAT.S")}).out, "hb");
  // The partition's own letter is not part of what is written: KIT/ lands directly in the target
  // folder, here also called "b".
  const ToolResult extracted = Run({"extract", Disc("b"), "b"});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  EXPECT_EQ(Tree("b"), (TreeSnapshot{{"KIT/", ""}, {"KIT/HAT.S", "hb"}}));
  EXPECT_EQ(Run({"info", Disc("b/KIT")}).status, 0);
}

using ToolFolderInTheWay = ToolTest;

TEST_F(ToolFolderInTheWay, AFolderWhereAFileGoesFailsUnlessForcedAndEmpty) {
  MakeDemoImage("demo.img");
  const std::string place = "out/A/KIT 1/KICK.S";
  // `replaced` and `reason` are the expected outcome: of the four combinations, only -f with an
  // empty folder lets the file through.
  const struct {
    bool forced;
    bool empty;
    bool replaced;
    std::string reason;
  } cases[] = {
      {false, true, false, "a folder is in the way (-f replaces an empty one)"},
      {false, false, false, "a folder is in the way (-f replaces an empty one)"},
      {true, false, false, "a folder is in the way (only an empty one is replaced)"},
      {true, true, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.forced ? "-f, " : "") + (c.empty ? "empty" : "not empty"));
    Remove("out");
    // Writing .keep creates the folder KICK.S around it; removing the file again leaves that
    // folder empty.
    Write(place + "/.keep", "");
    if (c.empty) Remove(place + "/.keep");
    std::vector<std::string> args = {"extract"};
    if (c.forced) args.push_back("-f");
    args.insert(args.end(), {"demo.img", "out"});

    std::vector<std::string> dry = args;
    // -n goes right behind the command name, into a copy, so that the real run below uses the same
    // arguments without it.
    dry.insert(dry.begin() + 1, "-n");
    const ToolResult planned = Run(dry);
    const ToolResult result = Run(args);
    TreeSnapshot expected = DemoDiscTree();
    if (c.replaced) {
      EXPECT_EQ(planned.status, 0) << planned.err;
      EXPECT_NE(planned.out.find(place + " (replaced)\n"), std::string::npos) << planned.out;
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, "extracted 6 files (99593 bytes) into out\n");
    } else {
      ExpectOneErrorLine(planned, c.reason, place);
      EXPECT_EQ(planned.out.find(place), std::string::npos) << planned.out;
      ExpectOneErrorLine(result, c.reason, place);
      // The other five files are still extracted: 99593 bytes less the 30000 of KICK.S make 69593.
      EXPECT_EQ(result.out, "extracted 5 files (69593 bytes) into out\n");
      expected.erase("A/KIT 1/KICK.S");
      // substr(4) cuts off "out/", as the snapshot's names are relative to that folder. The file's
      // entry gives way to a folder entry, which ends with "/" and has no contents.
      expected[place.substr(4) + "/"] = "";
      if (!c.empty) expected[place.substr(4) + "/.keep"] = "";
    }
    EXPECT_EQ(Tree("out"), expected);
  }
}

}  // namespace
}  // namespace KelvoTest
