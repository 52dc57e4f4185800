// Cut and copy selections: what the walk gathers from host folders and sampler discs, the
// callback's say over each entry, the item array, and who owns a selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clipboard/ClipboardTestSupport.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoTest::CallbackCall;
using KelvoTest::CallbackScript;
using KelvoTest::ItemsOf;
using KelvoTest::TempDrive;
using KelvoTest::ToUserData;

namespace {

using Names = std::vector<std::string>;

// a.wav b.wav c.aif Kits/{kick.wav Drums/snare.wav}
class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFileOfSize("a.wav", 1);
    tree.WriteFileOfSize("b.wav", 2);
    tree.WriteFileOfSize("c.aif", 3);
    tree.WriteFileOfSize("Kits/kick.wav", 4);
    tree.WriteFileOfSize("Kits/Drums/snare.wav", 5);
  }

  FString Path(const std::string& relative = "") const {
    return FString(tree.Host(relative).c_str());
  }

  TempDrive tree;
};

TEST_F(Selection, GathersWhatTheWalkGivesRelativeToTheFolder) {
  struct Case {
    int kind;
    const char* patterns;
    Names expected;
  } cases[] = {
      {2, "*", {"a.wav", "b.wav", "c.aif"}},
      {1, "*", {"Kits/"}},
      {7,
       "*",
       {"a.wav", "b.wav", "c.aif", "Kits/", "Kits/Drums/", "Kits/Drums/snare.wav",
        "Kits/kick.wav"}},
      {6, "*.wav", {"a.wav", "b.wav", "Kits/Drums/snare.wav", "Kits/kick.wav"}},
      {2, "*.mp3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.patterns);
    FString folder = Path();
    ASSERT_TRUE(folder.Copy(c.kind, c.patterns, nullptr, 0));
    ASSERT_NE(folder.GetCutCopy(), nullptr);
    EXPECT_EQ(ItemsOf(folder.GetCutCopy()), c.expected);
    EXPECT_TRUE(folder.GetCutCopy()->IsCopy());
  }
}

TEST_F(Selection, KeepsACopyOfTheFolderWithNoOptions) {
  FString folder = Path("Kits\\");
  ASSERT_TRUE(folder.Cut(2, "*", nullptr, 0));
  const FCutCopyParams* selection = folder.GetCutCopy();
  ASSERT_NE(selection, nullptr);
  EXPECT_FALSE(selection->IsCopy());
  EXPECT_EQ(selection->GetOptions(), 0u);
  EXPECT_EQ(ItemsOf(selection), Names{"kick.wav"});
  char* source = selection->GetSource().GetPath(true, true);
  char* own = folder.GetPath(true, true);
  EXPECT_STREQ(source, own);
  free(source);
  free(own);
  EXPECT_EQ(selection->GetSource().GetCutCopy(), nullptr);
}

TEST_F(Selection, APathNamingAFileSelectsFromItsFolder) {
  FString file = Path("Kits\\kick.wav");
  ASSERT_TRUE(file.Copy(3, "*", nullptr, 0));
  EXPECT_EQ(ItemsOf(file.GetCutCopy()), (Names{"Drums/", "kick.wav"}));
}

TEST_F(Selection, TheCallbackDecidesEveryEntry) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> answers;
    bool complete;
    Names items;
    Names asked;
  } cases[] = {
      {"all taken", {}, true, {"a.wav", "b.wav", "c.aif"}, {"a.wav", "b.wav", "c.aif"}},
      {"4 leaves one out", {{"b.wav", 4}}, true, {"a.wav", "c.aif"}, {"a.wav", "b.wav", "c.aif"}},
      {"other answers leave it out too",
       {{"a.wav", 1}, {"c.aif", -3}},
       true,
       {"b.wav"},
       {"a.wav", "b.wav", "c.aif"}},
      {"8 on the second stops the walk", {{"b.wav", 8}}, false, {"a.wav"}, {"a.wav", "b.wav"}},
      {"8 on the first", {{"a.wav", 8}}, false, {}, {"a.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackScript script;
    for (const auto& answer : c.answers) {
      script.Answer(answer.first, FCutCopyParams::kReasonAppend, answer.second);
    }
    FString folder = Path();
    EXPECT_EQ(folder.Copy(2, "*", &CallbackScript::Callback, ToUserData(&script)), c.complete);
    EXPECT_EQ(ItemsOf(folder.GetCutCopy()), c.items);
    EXPECT_EQ(script.ItemsFor(FCutCopyParams::kReasonAppend), c.asked);
    EXPECT_EQ(script.calls.size(), c.asked.size()) << "only reason 4 while gathering";
    // The selection keeps the callback and value it was made with.
    EXPECT_EQ(folder.GetCutCopy()->GetCallback(), &CallbackScript::Callback);
    EXPECT_EQ(folder.GetCutCopy()->GetUserData(), ToUserData(&script));
  }
}

TEST_F(Selection, AFolderThatCannotBeListedGivesAnEmptySelection) {
  for (const char* missing : {"Missing\\", "Missing\\Deeper\\"}) {
    SCOPED_TRACE(missing);
    FString folder = Path(missing);
    EXPECT_TRUE(folder.Cut(7, "*", nullptr, 0));
    ASSERT_NE(folder.GetCutCopy(), nullptr);
    EXPECT_EQ(folder.GetCutCopy()->GetCount(), 0);
    EXPECT_FALSE(folder.GetCutCopy()->IsCopy());
  }
}

TEST_F(Selection, EachCutOrCopyReplacesTheSelection) {
  FString folder = Path();
  ASSERT_TRUE(folder.Copy(2, "*", nullptr, 0));
  ASSERT_TRUE(folder.GetCutCopy()->IsCopy());
  ASSERT_TRUE(folder.Cut(1, "*", nullptr, 0));  // the copy selection is released (ASan checks)
  ASSERT_NE(folder.GetCutCopy(), nullptr);
  EXPECT_FALSE(folder.GetCutCopy()->IsCopy());
  EXPECT_EQ(ItemsOf(folder.GetCutCopy()), Names{"Kits/"});
  ASSERT_TRUE(folder.Copy(1, "*", nullptr, 0));
  EXPECT_TRUE(folder.GetCutCopy()->IsCopy());
}

TEST_F(Selection, CopiesAndAssignmentsNeverCarryTheSelection) {
  FString folder = Path();
  ASSERT_TRUE(folder.Copy(2, "*", nullptr, 0));
  const FCutCopyParams* own = folder.GetCutCopy();

  FString copy(folder);
  EXPECT_EQ(copy.GetCutCopy(), nullptr);

  FString other = Path("Kits\\");
  ASSERT_TRUE(other.Cut(2, "*", nullptr, 0));
  const FCutCopyParams* kept = other.GetCutCopy();
  other = folder;  // the target keeps its own selection
  EXPECT_EQ(other.GetCutCopy(), kept);
  EXPECT_EQ(ItemsOf(kept), Names{"kick.wav"});
  EXPECT_EQ(folder.GetCutCopy(), own);

  // Editing or re-parsing the value leaves the selection alone.
  folder.Set(tree.Host("Kits\\").c_str());
  folder.Reset();
  EXPECT_EQ(folder.GetCutCopy(), own);
  EXPECT_EQ(ItemsOf(own), (Names{"a.wav", "b.wav", "c.aif"}));
}

TEST_F(Selection, ThePathValueReleasesItsSelection) {
  // Each value goes out of scope with its selection; the leak checker of the sanitizer build
  // sees any that is not released.
  for (int kind : {1, 2, 7}) {
    FString folder = Path();
    ASSERT_TRUE(folder.Copy(kind, "*", nullptr, 0));
    ASSERT_TRUE(folder.Cut(kind, "*", nullptr, 0));
  }
}

}  // namespace

TEST(SelectionItems, GrowTwentySlotsAtATime) {
  FCutCopyParams selection(nullptr, 0, FString("/C/"));
  EXPECT_EQ(selection.GetCapacity(), 0);
  EXPECT_EQ(selection.GetItem(0), nullptr);
  struct Step {
    int count;
    int capacity;
  } steps[] = {{1, 20}, {20, 20}, {21, 40}, {40, 40}, {41, 60}};
  int added = 0;
  for (const Step& step : steps) {
    while (added < step.count) {
      ASSERT_EQ(selection.AppendFile(("item" + std::to_string(added)).c_str()), 0);
      ++added;
    }
    EXPECT_EQ(selection.GetCount(), step.count);
    EXPECT_EQ(selection.GetCapacity(), step.capacity);
  }
  for (int i = 0; i < added; ++i) EXPECT_EQ(selection.GetItem(i), "item" + std::to_string(i));
  EXPECT_EQ(selection.GetItem(-1), nullptr);
  EXPECT_EQ(selection.GetItem(added), nullptr);
}

TEST(SelectionItems, AppendFileAsksTheCallbackAndAnswersForIt) {
  CallbackScript script;
  script.Answer("no", FCutCopyParams::kReasonAppend, 4);
  script.Answer("stop", FCutCopyParams::kReasonAppend, 8);
  FCutCopyParams selection(&CallbackScript::Callback, ToUserData(&script), FString("/C/"));
  EXPECT_EQ(selection.AppendFile("yes"), 0);
  EXPECT_EQ(selection.AppendFile("no"), 4);
  EXPECT_EQ(selection.AppendFile("stop"), 8);
  EXPECT_EQ(selection.AppendFile(nullptr), 4);  // nothing to add, nothing to ask
  EXPECT_EQ(ItemsOf(&selection), Names{"yes"});
  EXPECT_EQ(script.calls, (std::vector<CallbackCall>{{"yes", 4}, {"no", 4}, {"stop", 4}}));
}

TEST(SelectionItems, CopiesOwnTheirItems) {
  auto original = std::make_unique<FCutCopyParams>(nullptr, 7, FString("/C/Samples/"));
  original->AppendFile("kick.wav");
  original->AppendFile("Kits/");
  original->SetOptions(FCutCopyParams::kAskFolder);

  FCutCopyParams copied(*original);
  FCutCopyParams assigned(nullptr, 0, FString("/D/"));
  assigned.AppendFile("old");
  assigned = *original;
  original->AppendFile("later");
  original.reset();  // neither copy may read the texts of the first

  for (const FCutCopyParams* selection : {&copied, &assigned}) {
    EXPECT_EQ(ItemsOf(selection), (Names{"kick.wav", "Kits/"}));
    EXPECT_EQ(selection->GetUserData(), 7ul);
    EXPECT_EQ(selection->GetOptions(), FCutCopyParams::kAskFolder);
    EXPECT_EQ(selection->GetCapacity(), 20);
    char* source = selection->GetSource().GetPath(true, true);
    EXPECT_STREQ(source, "/C/Samples/");
    free(source);
  }
  FCutCopyParams& same = assigned;
  assigned = same;  // self-assignment keeps everything
  EXPECT_EQ(ItemsOf(&assigned), (Names{"kick.wav", "Kits/"}));
}

namespace {

// A: VOL1 {KICK.S, PIANO.P}, VOL2 {SNARE.S}; B: VOL3 {HAT.S}
KelvoDisc::Disc TwoPartitionDisc() {
  auto file = [](const char* name, uint8_t type) {
    return KelvoDisc::File(name, type, KelvoTest::PatternBytes(300, name[0]));
  };
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("VOL1", {file("KICK", 'S'), file("PIANO", 'P')}, 0));
  a.volumes.push_back(KelvoDisc::Volume("VOL2", {file("SNARE", 'S')}, 1));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("VOL3", {file("HAT", 'S')}, 0));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  return disc;
}

TEST(SamplerSelection, GathersFromEveryLevelOfTheDisc) {
  KelvoTest::ImageDrive drive(TwoPartitionDisc());
  struct Case {
    std::string folder;
    int kind;
    const char* patterns;
    Names expected;
  } cases[] = {
      {"", 1, "*", {"A/", "B/"}},
      {"",
       7,
       "*",
       {"A/", "A/VOL1/", "A/VOL1/KICK.S", "A/VOL1/PIANO.P", "A/VOL2/", "A/VOL2/SNARE.S", "B/",
        "B/VOL3/", "B/VOL3/HAT.S"}},
      {"A/", 7, "*", {"VOL1/", "VOL1/KICK.S", "VOL1/PIANO.P", "VOL2/", "VOL2/SNARE.S"}},
      {"A/VOL1/", 2, "*", {"KICK.S", "PIANO.P"}},
      {"A/VOL1/", 2, "*.S", {"KICK.S"}},
      {"A/VOL1/KICK.S", 2, "*", {"KICK.S", "PIANO.P"}},
      {"C/", 7, "*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " kind " + std::to_string(c.kind));
    FString folder(drive.Path(c.folder).c_str());
    EXPECT_TRUE(folder.Copy(c.kind, c.patterns, nullptr, 0));
    EXPECT_EQ(ItemsOf(folder.GetCutCopy()), c.expected);
  }
}

TEST(SamplerSelection, TheRootListedAsVolumesGivesEveryVolume) {
  KelvoTest::ImageDrive drive(TwoPartitionDisc());
  FString root(drive.Path().c_str());
  FString::IgnoreDruxPartitions();  // after the value is built, so the switch holds
  EXPECT_TRUE(root.Copy(7, "*", nullptr, 0));
  EXPECT_EQ(ItemsOf(root.GetCutCopy()),
            (Names{"A/VOL1/", "A/VOL1/KICK.S", "A/VOL1/PIANO.P", "A/VOL2/", "A/VOL2/SNARE.S",
                   "B/VOL3/", "B/VOL3/HAT.S"}));
  FString::EnableDruxPartitions();
}

}  // namespace
