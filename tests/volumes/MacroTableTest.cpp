// The registry's macro calls, which reach the process's macro table: order, duplicates, case,
// null texts and release of the array.
#include <gtest/gtest.h>

#include "kelvo/FString.h"
#include "volumes/FSystemTestAccess.h"

namespace Kelvo {
namespace {

using T = FSystemTestAccess;

class MacroTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(T::MacroCount(), 0) << "another test left macros behind"; }
  // The table is process-wide: leave it empty for the next test.
  void TearDown() override { PathMacros().Release(); }
};

TEST_F(MacroTableTest, PairsKeepTheirOrderAndTheCallersTexts) {
  static const char kLib[] = "C:\\Samples";
  static const char kKit[] = "#LIB#Kits/";
  ASSERT_TRUE(FString::AddMacro("LIB", kLib));
  ASSERT_TRUE(FString::AddMacro("KIT", kKit));
  EXPECT_EQ(T::MacroCount(), 2);
  EXPECT_EQ(T::FindMacro("LIB"), 0);
  EXPECT_EQ(T::FindMacro("KIT"), 1);
  // No copy is made: the very texts come back.
  EXPECT_EQ(T::GetMacroRepl(0), kLib);
  EXPECT_EQ(T::GetMacroRepl(1), kKit);
}

TEST_F(MacroTableTest, TheEarliestOfTwoPairsWithOneNameWinsUntilRemoved) {
  ASSERT_TRUE(T::AddMacro("LIB", "first"));
  ASSERT_TRUE(T::AddMacro("LIB", "second"));
  EXPECT_STREQ(T::GetMacroRepl(T::FindMacro("LIB")), "first");
  ASSERT_TRUE(FString::RemMacro("LIB"));
  EXPECT_STREQ(T::GetMacroRepl(T::FindMacro("LIB")), "second");
  EXPECT_EQ(T::MacroCount(), 1);
}

TEST_F(MacroTableTest, RemovingMovesLaterPairsDownInOrder) {
  ASSERT_TRUE(T::AddMacro("LIB", "1"));
  ASSERT_TRUE(T::AddMacro("KIT", "2"));
  ASSERT_TRUE(T::AddMacro("EMPTY", "3"));
  ASSERT_TRUE(T::RemMacro("LIB"));
  EXPECT_EQ(T::FindMacro("KIT"), 0);
  EXPECT_EQ(T::FindMacro("EMPTY"), 1);
  EXPECT_STREQ(T::GetMacroRepl(1), "3");
}

TEST_F(MacroTableTest, NamesCompareWithRegardToCase) {
  ASSERT_TRUE(T::AddMacro("LIB", "upper"));
  EXPECT_EQ(T::FindMacro("lib"), -1);
  EXPECT_EQ(T::FindMacro("Lib"), -1);
  EXPECT_EQ(T::FindMacro("LI"), -1);
  EXPECT_EQ(T::FindMacro("LIBS"), -1);
  EXPECT_FALSE(T::RemMacro("lib"));
  EXPECT_EQ(T::MacroCount(), 1);
}

TEST_F(MacroTableTest, APairWithoutReplacementIsFoundButReplacesNothing) {
  ASSERT_TRUE(T::AddMacro("EMPTY", nullptr));
  const int index = T::FindMacro("EMPTY");
  EXPECT_EQ(index, 0);
  EXPECT_EQ(T::GetMacroRepl(index), nullptr);
}

TEST_F(MacroTableTest, IndexesOutsideTheTableHaveNoReplacement) {
  ASSERT_TRUE(T::AddMacro("LIB", "x"));
  for (int index : {-1, -2, 1, 2, 1 << 30}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(T::GetMacroRepl(index), nullptr);
  }
}

TEST_F(MacroTableTest, RemovingTheLastPairReleasesTheArray) {
  ASSERT_TRUE(T::AddMacro("LIB", "x"));
  ASSERT_FALSE(T::MacroArrayReleased());
  ASSERT_TRUE(T::RemMacro("LIB"));
  EXPECT_EQ(T::MacroCount(), 0);
  EXPECT_TRUE(T::MacroArrayReleased());
  for (const char* name : {"LIB", "", "KIT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(T::FindMacro(name), -1);
  }
  EXPECT_FALSE(T::RemMacro("LIB"));
  // The table grows again from nothing.
  ASSERT_TRUE(T::AddMacro("KIT", "y"));
  EXPECT_EQ(T::FindMacro("KIT"), 0);
}

TEST_F(MacroTableTest, RemovingAnUnknownNameChangesNothing) {
  ASSERT_TRUE(T::AddMacro("LIB", "x"));
  EXPECT_FALSE(FString::RemMacro("KIT"));
  EXPECT_EQ(T::MacroCount(), 1);
  EXPECT_EQ(T::FindMacro("LIB"), 0);
}

TEST_F(MacroTableTest, ANullNameIsRefusedAndNeverFound) {
  EXPECT_FALSE(FString::AddMacro(nullptr, "x"));
  EXPECT_EQ(T::MacroCount(), 0);
  ASSERT_TRUE(T::AddMacro("LIB", "x"));
  EXPECT_FALSE(FString::RemMacro(nullptr));
  EXPECT_EQ(T::FindMacro(nullptr), -1);
  EXPECT_EQ(T::MacroCount(), 1);
}

TEST_F(MacroTableTest, AnEmptyNameIsAName) {
  ASSERT_TRUE(T::AddMacro("", "blank"));
  EXPECT_EQ(T::FindMacro(""), 0);
  ASSERT_TRUE(T::RemMacro(""));
  EXPECT_EQ(T::MacroCount(), 0);
}

TEST_F(MacroTableTest, ASecondRegistryLeavesTheTableInPlaceWhenDestroyed) {
  ASSERT_TRUE(FString::AddMacro("LIB", "x"));
  FSystemTestAccess::MakeRegistry().reset();
  EXPECT_EQ(T::MacroCount(), 1);
  EXPECT_STREQ(T::GetMacroRepl(T::FindMacro("LIB")), "x");
}

}  // namespace
}  // namespace Kelvo
