// The chain of nested cursors: pushing, popping, the innermost cursor, relative names and who
// deletes what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProbeRef.h"

namespace {

using KelvoTest::Entry;
using KelvoTest::ProbeRef;

TEST(CursorChain, CurrentIsTheCursorItselfWithoutAChain) {
  ProbeRef top(7, "*");
  EXPECT_EQ(&top, top.GetCurrent());
  EXPECT_FALSE(top.PopFileRef());
  EXPECT_EQ(&top, top.GetCurrent());
}

TEST(CursorChain, PushAppendsAtTheDeepEndAndPopRemovesOnlyTheDeepest) {
  std::vector<std::string> destroyed;
  ProbeRef top(7, "*");
  auto* kits = new ProbeRef(7, "*", &destroyed, "kits");
  auto* drums = new ProbeRef(7, "*", &destroyed, "drums");
  ASSERT_TRUE(top.PushFileRef(kits, "Kits/"));
  EXPECT_EQ(kits, top.GetCurrent());
  ASSERT_TRUE(top.PushFileRef(drums, "Drums/"));
  EXPECT_EQ(drums, top.GetCurrent());

  Kelvo::FStat record = Entry("kick.wav", false);
  top.BuildCompletePath(&record);
  EXPECT_STREQ("Kits/Drums/kick.wav", record.name);

  EXPECT_TRUE(top.PopFileRef());
  EXPECT_EQ(std::vector<std::string>{"drums"}, destroyed);
  EXPECT_EQ(kits, top.GetCurrent());
  EXPECT_TRUE(top.PopFileRef());
  EXPECT_EQ((std::vector<std::string>{"drums", "kits"}), destroyed);
  EXPECT_EQ(&top, top.GetCurrent());
  EXPECT_FALSE(top.PopFileRef());
}

TEST(CursorChain, PushedCursorHandsItsOwnChainOver) {
  std::vector<std::string> destroyed;
  ProbeRef top(7, "*");
  auto* kits = new ProbeRef(7, "*", &destroyed, "kits");
  auto* drums = new ProbeRef(7, "*", &destroyed, "drums");
  ASSERT_TRUE(kits->PushFileRef(drums, "Drums/"));
  ASSERT_TRUE(top.PushFileRef(kits, "Kits/"));

  EXPECT_EQ(kits, kits->GetCurrent());
  EXPECT_EQ(drums, top.GetCurrent());
  Kelvo::FStat record = Entry("Snares/", true);
  top.BuildCompletePath(&record);
  EXPECT_STREQ("Kits/Drums/Snares/", record.name);
}

TEST(CursorChain, DestroyingTheTopReleasesEveryNestedCursorOnce) {
  std::vector<std::string> destroyed;
  {
    ProbeRef top(7, "*");
    ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*", &destroyed, "a"), "A/"));
    ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*", &destroyed, "b"), "B/"));
    ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*", &destroyed, "c"), "C/"));
  }
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), destroyed);
}

TEST(CursorChain, CompletePathWithoutAChainLeavesTheName) {
  ProbeRef top(7, "*");
  Kelvo::FStat record = Entry("Drums/", true);
  top.BuildCompletePath(&record);
  EXPECT_STREQ("Drums/", record.name);
  EXPECT_TRUE(record.IsDir());
}

TEST(CursorChain, CompletePathThatDoesNotFitIsRefusedWhole) {
  const std::string folder = std::string(600, 'f') + "/";
  const std::string name = std::string(423, 'n');  // 601 + 423 = 1024: one too many
  struct Case {
    const char* what;
    std::string name;
    bool folder;
    bool fits;
  } cases[] = {
      {"longest that fits", std::string(422, 'n'), false, true},
      {"file one too long", name, false, false},
      {"folder one too long", std::string(422, 'n') + "/", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeRef top(7, "*");
    ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*"), folder.c_str()));
    Kelvo::FStat record = Entry(c.name.c_str(), c.folder);
    top.BuildCompletePath(&record);
    if (c.fits) {
      EXPECT_EQ(folder + c.name, record.name);
    } else {
      // Never cut into a shorter name, and never descended into.
      EXPECT_STREQ("", record.name);
      EXPECT_EQ(0u, record.attrib);
    }
  }
}

TEST(CursorChain, NodeWithoutAFolderNameRefusesTheEntriesBelowIt) {
  ProbeRef top(7, "*");
  ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*"), "Kits/"));
  ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*"), nullptr));
  Kelvo::FStat record = Entry("Drums/", true);
  top.BuildCompletePath(&record);
  EXPECT_STREQ("", record.name);
  EXPECT_EQ(0u, record.attrib);

  ASSERT_TRUE(top.PopFileRef());
  record = Entry("Drums/", true);
  top.BuildCompletePath(&record);
  EXPECT_STREQ("Kits/Drums/", record.name);
}

TEST(CursorChain, CompletePathFollowsEveryPushAndPop) {
  // Too wide for any entry behind "Kits/Drums/Loops/"; two of them pass the record's size.
  const std::string wide = std::string(1010, 'w') + "/";
  ProbeRef top(7, "*");
  auto* kits = new ProbeRef(7, "*");
  ASSERT_TRUE(kits->PushFileRef(new ProbeRef(7, "*"), "Drums/"));
  ASSERT_TRUE(top.PushFileRef(kits, "Kits/"));
  const struct Step {
    const char* what;
    int pops;
    const char* push;  // null: no push
    std::string expected;
  } steps[] = {
      {"a handed-over chain", 0, nullptr, "Kits/Drums/a"},
      {"one folder deeper", 0, "Loops/", "Kits/Drums/Loops/a"},
      {"a folder too wide", 0, wide.c_str(), ""},
      {"a second folder past the record", 0, wide.c_str(), ""},
      {"back to the one that does not fit", 1, nullptr, ""},
      {"back inside the record", 1, nullptr, "Kits/Drums/Loops/a"},
      {"the handed-over folders popped", 2, nullptr, "Kits/a"},
      {"the chain empty again", 1, nullptr, "a"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    for (int i = 0; i < step.pops; ++i) ASSERT_TRUE(top.PopFileRef());
    if (step.push != nullptr) {
      ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*"), step.push));
    }
    Kelvo::FStat record = Entry("a", false);
    top.BuildCompletePath(&record);
    EXPECT_EQ(step.expected, record.name);
  }
}

}  // namespace
