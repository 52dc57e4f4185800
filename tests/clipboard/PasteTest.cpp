// Pastes of host selections: the callback's reasons and answers, existing and read-only
// destinations, folders made or asked about, cuts that move, aborts, refusals, a selection
// pasted onto or into itself, names that would leave the target, and sources that went away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clipboard/ClipboardTestSupport.h"
#include "clipboard/TreeSnapshot.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoTest::CallbackCall;
using KelvoTest::CallbackScript;
using KelvoTest::Snapshot;
using KelvoTest::TempDrive;
using KelvoTest::ToUserData;
using KelvoTest::TreeSnapshot;

namespace {

using Calls = std::vector<CallbackCall>;

constexpr int kPaste = FCutCopyParams::kReasonPaste;
constexpr int kMakeFolder = FCutCopyParams::kReasonMakeFolder;
constexpr int kDone = FCutCopyParams::kReasonDone;

// src/{a.wav b.wav Empty/ Kits/{kick.wav snare.wav}}, and an empty dst/.
const TreeSnapshot kSource = {
    {"a.wav", "alpha"}, {"b.wav", "beta"},          {"Empty/", ""},
    {"Kits/", ""},      {"Kits/kick.wav", "thump"}, {"Kits/snare.wav", "crack"},
};

class HostPaste : public ::testing::Test {
 protected:
  void SetUp() override { Lay("src/", kSource); }

  // Writes every entry of `entries` below `folder` (which ends with "/").
  void Lay(const std::string& folder, const TreeSnapshot& entries) const {
    tree.MakeFolder(folder);
    for (const auto& entry : entries) {
      if (entry.first.back() == '/') {
        tree.MakeFolder(folder + entry.first);
      } else {
        Write(folder + entry.first, entry.second);
      }
    }
  }
  void Write(const std::string& relative, const std::string& contents) const {
    std::ofstream(tree.Path(relative), std::ios::binary | std::ios::trunc) << contents;
  }

  FString Path(const std::string& relative = "") const {
    return FString(tree.Host(relative).c_str());
  }
  TreeSnapshot Tree(const std::string& relative) const { return Snapshot(tree.Path(relative)); }

  // A path value on src/ holding a selection of `kind` and `patterns`.
  FString Select(bool cut, int kind, const char* patterns = "*") const {
    FString source = Path("src/");
    EXPECT_TRUE(cut ? source.Cut(kind, patterns, nullptr, 0)
                    : source.Copy(kind, patterns, nullptr, 0));
    return source;
  }

  TempDrive tree;
};

TEST_F(HostPaste, ACopySelectionPastesAgainAndAgain) {
  FString source = Select(false, 2);
  CallbackScript script;
  ASSERT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
  EXPECT_EQ(script.calls, (Calls{{"a.wav", kPaste}, {"b.wav", kPaste}, {"(null)", kDone}}));
  const TreeSnapshot files = {{"a.wav", "alpha"}, {"b.wav", "beta"}};
  EXPECT_EQ(Tree("dst"), files);

  ASSERT_NE(source.GetCutCopy(), nullptr) << "a copy selection survives its paste";
  ASSERT_TRUE(source.Paste(Path("other/deeper/"), nullptr, 0));
  EXPECT_EQ(Tree("other/deeper"), files);
  EXPECT_EQ(Tree("src"), kSource);
}

TEST_F(HostPaste, AnExistingDestinationFileIsKeptOrWhollyReplaced) {
  struct Case {
    const char* name;
    int answer;
    bool readOnly;
    bool replaced;
  } cases[] = {
      {"0 replaces", 0, false, true},
      {"any other answer replaces", 2, false, true},
      {"-1 replaces", -1, false, true},
      {"1 keeps", 1, false, false},
      {"a read-only file is kept", 0, true, false},
      {"1 keeps a read-only file", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay("dst/", {{"a.wav", "old"}});
    if (c.readOnly) tree.MakeReadOnly("dst/a.wav");
    FString source = Select(true, 2, "a.wav");
    CallbackScript script;
    script.Answer("a.wav", kPaste, c.answer);
    EXPECT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
    EXPECT_EQ(Tree("dst"), (TreeSnapshot{{"a.wav", c.replaced ? "alpha" : "old"}}));
    // The cut removes the source only when it now lies whole at the destination.
    EXPECT_EQ(tree.Exists("src/a.wav"), !c.replaced);
    EXPECT_EQ(source.GetCutCopy(), nullptr);
    tree.Remove("dst");
    Write("src/a.wav", "alpha");
  }
}

TEST_F(HostPaste, AFolderInTheWayOfAFileStaysAndTheFileWithIt) {
  Lay("dst/", {{"a.wav/", ""}});
  FString source = Select(true, 2, "a.wav");
  ASSERT_TRUE(source.Paste(Path("dst/"), nullptr, 0));
  EXPECT_EQ(Tree("dst"), (TreeSnapshot{{"a.wav/", ""}}));
  EXPECT_EQ(KelvoTest::FileContents(tree.Path("src/a.wav")), "alpha");
}

TEST_F(HostPaste, MissingFoldersAreMadeAndAskedAboutUnderTheOption) {
  struct Case {
    const char* name;
    bool ask;
    std::vector<std::string> declined;  // answered 4 with reason 16
    std::vector<std::string> asked;
    TreeSnapshot made;
  } cases[] = {
      {"made without asking",
       false,
       {},
       {},
       {{"a.wav", "alpha"},
        {"b.wav", "beta"},
        {"Empty/", ""},
        {"Kits/", ""},
        {"Kits/kick.wav", "thump"},
        {"Kits/snare.wav", "crack"}}},
      {"asked and made",
       true,
       {},
       {"Empty/", "Kits/"},
       {{"a.wav", "alpha"},
        {"b.wav", "beta"},
        {"Empty/", ""},
        {"Kits/", ""},
        {"Kits/kick.wav", "thump"},
        {"Kits/snare.wav", "crack"}}},
      {"declined: the files inside still make their folder",
       true,
       {"Empty/", "Kits/"},
       {"Empty/", "Kits/"},
       {{"a.wav", "alpha"},
        {"b.wav", "beta"},
        {"Kits/", ""},
        {"Kits/kick.wav", "thump"},
        {"Kits/snare.wav", "crack"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FString source = Select(false, 7);
    if (c.ask) source.GetCutCopy()->SetOptions(FCutCopyParams::kAskFolder);
    CallbackScript script;
    for (const std::string& folder : c.declined) script.Answer(folder, kMakeFolder, 4);
    // The target and its parents are missing too.
    ASSERT_TRUE(source.Paste(Path("new/deeper/"), &CallbackScript::Callback, ToUserData(&script)));
    EXPECT_EQ(script.ItemsFor(kMakeFolder), c.asked);
    EXPECT_EQ(Tree("new/deeper"), c.made);
    tree.Remove("new");
  }
}

TEST_F(HostPaste, AnExistingDestinationFolderIsLeftAsItIs) {
  Lay("dst/", {{"Kits/", ""}, {"Kits/mine.wav", "mine"}});
  FString source = Select(false, 7);
  source.GetCutCopy()->SetOptions(FCutCopyParams::kAskFolder);
  CallbackScript script;
  ASSERT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
  EXPECT_EQ(script.ItemsFor(kMakeFolder), std::vector<std::string>{"Empty/"});
  TreeSnapshot expected = kSource;
  expected["Kits/mine.wav"] = "mine";
  EXPECT_EQ(Tree("dst"), expected);
}

TEST_F(HostPaste, ACutMovesTheTreeAndIsReleased) {
  FString source = Select(true, 7);
  ASSERT_TRUE(source.Paste(Path("dst/"), nullptr, 0));
  EXPECT_EQ(Tree("dst"), kSource);
  EXPECT_EQ(Tree("src"), TreeSnapshot{});
  EXPECT_TRUE(tree.Exists("src")) << "the folder the items came from is not an item";
  EXPECT_EQ(source.GetCutCopy(), nullptr);
  EXPECT_FALSE(source.Paste(Path("dst/"), nullptr, 0)) << "nothing left to paste";
}

TEST_F(HostPaste, ACutKeepsWhatItDidNotCopy) {
  CallbackScript script;
  script.Answer("Kits/kick.wav", kPaste, 4);
  FString source = Select(true, 7);
  ASSERT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
  EXPECT_EQ(Tree("src"), (TreeSnapshot{{"Kits/", ""}, {"Kits/kick.wav", "thump"}}));
  TreeSnapshot moved = kSource;
  moved.erase("Kits/kick.wav");
  EXPECT_EQ(Tree("dst"), moved);
}

TEST_F(HostPaste, ACutKeepsAnEmptyFolderThatWasNotMade) {
  // Declining a folder leaves it at its source: an empty folder exists nowhere else.
  FString source = Select(true, 1);
  source.GetCutCopy()->SetOptions(FCutCopyParams::kAskFolder);
  CallbackScript script;
  script.Answer("Empty/", kMakeFolder, 4);
  ASSERT_TRUE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
  EXPECT_EQ(Tree("dst"), (TreeSnapshot{{"Kits/", ""}}));
  EXPECT_TRUE(tree.Exists("src/Empty"));
  EXPECT_TRUE(tree.Exists("src/Kits/kick.wav")) << "a folder with contents stays";
}

TEST_F(HostPaste, AnAbortStopsAtOnceAndKeepsTheSelection) {
  struct Case {
    const char* name;
    std::string item;
    int reason;
    Calls calls;
    TreeSnapshot pasted;
  } cases[] = {
      {"before an item",
       "b.wav",
       kPaste,
       {{"a.wav", kPaste}, {"b.wav", kPaste}},
       {{"a.wav", "alpha"}}},
      {"before a folder is made",
       "Empty/",
       kMakeFolder,
       {{"a.wav", kPaste}, {"b.wav", kPaste}, {"Empty/", kPaste}, {"Empty/", kMakeFolder}},
       {{"a.wav", "alpha"}, {"b.wav", "beta"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FString source = Select(true, 7);
    source.GetCutCopy()->SetOptions(FCutCopyParams::kAskFolder);
    CallbackScript script;
    script.Answer(c.item, c.reason, 8);
    EXPECT_FALSE(source.Paste(Path("dst/"), &CallbackScript::Callback, ToUserData(&script)));
    EXPECT_EQ(script.calls, c.calls) << "no item after the abort, and no reason 32";
    EXPECT_EQ(Tree("dst"), c.pasted) << "what came before the abort stays pasted";
    EXPECT_EQ(Tree("src"), kSource) << "an aborted cut removes nothing";
    ASSERT_NE(source.GetCutCopy(), nullptr);

    // The next paste handles every item again and then releases the cut.
    ASSERT_TRUE(source.Paste(Path("dst/"), nullptr, 0));
    EXPECT_EQ(Tree("dst"), kSource);
    EXPECT_EQ(Tree("src"), TreeSnapshot{});
    EXPECT_EQ(source.GetCutCopy(), nullptr);
    tree.Remove("dst");
    Lay("src/", kSource);
  }
}

TEST_F(HostPaste, RefusalsTouchNothingAndCallNoOne) {
  tree.MakeFolder("dst");
  FString withSelection = Select(true, 7);
  FString without = Path("src/");
  struct Case {
    const char* name;
    FString* source;
    FString target;
  } cases[] = {
      {"a target that names a file", &withSelection, Path("dst/file.wav")},
      {"a sampler target", &withSelection, FString("/DRUX_K/A/VOLUME/")},
      {"no selection", &without, Path("dst/")},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallbackScript script;
    EXPECT_FALSE(c.source->Paste(c.target, &CallbackScript::Callback, ToUserData(&script)));
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(Tree("dst"), TreeSnapshot{});
    EXPECT_EQ(Tree("src"), kSource);
  }
  EXPECT_EQ(withSelection.GetCutCopy()->GetCallback(), nullptr) << "the callback was not given";
}

TEST_F(HostPaste, ASelectionPastedIntoItsOwnFolderChangesNothing) {
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    FString source = Select(cut, 7);
    CallbackScript script;
    ASSERT_TRUE(source.Paste(Path("src/"), &CallbackScript::Callback, ToUserData(&script)));
    EXPECT_EQ(Tree("src"), kSource) << "no file replaced or removed, no empty folder removed";
    EXPECT_EQ(script.ItemsFor(kPaste).size(), kSource.size());
    EXPECT_EQ(source.GetCutCopy() == nullptr, cut);
  }
}

TEST_F(HostPaste, AFolderIsNeverPastedIntoItsOwnTree) {
  for (bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "copy");
    FString source = Select(cut, 7);
    ASSERT_TRUE(source.Paste(Path("src/Kits/"), nullptr, 0));
    // The items outside Kits go into it; Kits itself, and all it holds, is left out.
    TreeSnapshot expected = {
        {"Kits/", ""},           {"Kits/kick.wav", "thump"}, {"Kits/snare.wav", "crack"},
        {"Kits/a.wav", "alpha"}, {"Kits/b.wav", "beta"},     {"Kits/Empty/", ""}};
    if (!cut) {
      expected.insert({{"a.wav", "alpha"}, {"b.wav", "beta"}, {"Empty/", ""}});
    }
    EXPECT_EQ(Tree("src"), expected);
    tree.Remove("src");
    Lay("src/", kSource);
  }
}

TEST_F(HostPaste, ItemsThatWouldLeaveTheTargetAreLeftOut) {
  Write("outside.wav", "mine");
  // A selection of the caller's own, from src/Kits/, naming places around it.
  FCutCopyParams selection(nullptr, 0, Path("src/Kits/"));
  for (const char* item : {"../a.wav", "../../outside.wav", "./", "../", "..\\b.wav",
                           "Sub\\..\\..\\x.wav", "", "kick.wav"}) {
    ASSERT_EQ(selection.AppendFile(item), 0);
  }
  EXPECT_EQ(selection.Paste(Path("dst/")), 0);
  EXPECT_EQ(Tree("dst"), (TreeSnapshot{{"kick.wav", "thump"}})) << "the paste went on";
  EXPECT_EQ(Tree("src"), kSource);
  EXPECT_EQ(KelvoTest::FileContents(tree.Path("outside.wav")), "mine");
  EXPECT_FALSE(tree.Exists("a.wav"));
  EXPECT_FALSE(tree.Exists("b.wav"));
  EXPECT_FALSE(tree.Exists("x.wav"));
}

#ifndef _WIN32  // POSIX only: a backslash cannot be part of a name on Windows
TEST_F(HostPaste, AHostNameHoldingBackslashesStaysWhereItIs) {
  // A host file name may hold "\\", which host-syntax texts read as a separator: this one
  // would name x.wav beside the source folder and beside the target folder.
  Write("x.wav", "mine");
  Write("src/..\\x.wav", "sly");
  FString source = Select(true, 2);
  ASSERT_EQ(KelvoTest::ItemsOf(source.GetCutCopy()),
            (std::vector<std::string>{"..\\x.wav", "a.wav", "b.wav"}));
  ASSERT_TRUE(source.Paste(Path("dst/deep/"), nullptr, 0));
  EXPECT_EQ(Tree("dst"),
            (TreeSnapshot{{"deep/", ""}, {"deep/a.wav", "alpha"}, {"deep/b.wav", "beta"}}));
  EXPECT_EQ(KelvoTest::FileContents(tree.Path("x.wav")), "mine");
  EXPECT_EQ(KelvoTest::FileContents(tree.Path("src/..\\x.wav")), "sly");
}
#endif  // _WIN32

TEST_F(HostPaste, ASourceRemovedAfterTheSelectionIsAFailedItem) {
  FString source = Select(true, 7);
  tree.Remove("src/b.wav");
  tree.Remove("src/Kits/kick.wav");
  tree.Remove("src/Empty");
  ASSERT_TRUE(source.Paste(Path("dst/"), nullptr, 0));
  EXPECT_EQ(Tree("dst"),
            (TreeSnapshot{
                {"a.wav", "alpha"}, {"Empty/", ""}, {"Kits/", ""}, {"Kits/snare.wav", "crack"}}));
  EXPECT_EQ(Tree("src"), TreeSnapshot{});
  EXPECT_EQ(source.GetCutCopy(), nullptr);
}

TEST_F(HostPaste, AReadOnlyDestinationFolderLosesNothing) {
  tree.MakeFolder("dst/Kits");
  tree.MakeReadOnly("dst/Kits");
  tree.MakeReadOnly("dst");
  FString source = Select(true, 7);
  ASSERT_TRUE(source.Paste(Path("dst/"), nullptr, 0));
  // Whatever the host allows into such a folder arrives whole; the rest stays at its source.
  const TreeSnapshot left = Tree("src");
  const TreeSnapshot arrived = Tree("dst");
  for (const auto& entry : kSource) {
    if (entry.first.back() == '/') continue;
    const bool atSource = left.count(entry.first) != 0;
    const bool atDestination = arrived.count(entry.first) != 0;
    EXPECT_TRUE(atSource || atDestination) << entry.first;
    if (atSource) {
      EXPECT_EQ(left.at(entry.first), entry.second) << entry.first;
    }
    if (atDestination) {
      EXPECT_EQ(arrived.at(entry.first), entry.second) << entry.first;
    }
  }
  for (const auto& entry : arrived) EXPECT_EQ(kSource.count(entry.first), 1u) << entry.first;
  for (const char* folder : {"dst", "dst/Kits"}) {
    std::filesystem::permissions(tree.Path(folder), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
}

TEST(HostPasteAcrossDrives, ACutMovesToAnotherDrive) {
  TempDrive from;
  TempDrive to;
  from.MakeFolder("src/Kits");
  std::ofstream(from.Path("src/Kits/kick.wav"), std::ios::binary) << "thump";
  FString source(from.Host("src/").c_str());
  ASSERT_TRUE(source.Cut(7, "*", nullptr, 0));
  ASSERT_TRUE(source.Paste(FString(to.Host("dst/").c_str()), nullptr, 0));
  EXPECT_EQ(Snapshot(to.Path("dst")), (TreeSnapshot{{"Kits/", ""}, {"Kits/kick.wav", "thump"}}));
  EXPECT_EQ(Snapshot(from.Path("src")), TreeSnapshot{});
}

}  // namespace
