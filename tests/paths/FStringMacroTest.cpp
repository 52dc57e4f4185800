// Expansion of "#name#" macro tokens before a text is parsed, through the registry's table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PathTestText.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FString;
using PathTest::kNull;

// Registers pairs for one test and removes every one it added afterwards.
class FStringMacro : public ::testing::Test {
 protected:
  void Add(const char* name, const char* replacement) {
    ASSERT_TRUE(FString::AddMacro(name, replacement));
    m_added.push_back(name);
  }
  void TearDown() override {
    for (const char* name : m_added) FString::RemMacro(name);
  }

 private:
  std::vector<const char*> m_added;
};

std::string Parsed(const char* text) { return PathTest::Path(FString(text)); }

TEST_F(FStringMacro, ExpandsBeforeTheSyntaxIsRecognised) {
  Add("LIB", "C:\\Samples");
  const FString path("#LIB#\\Kick.wav");
  EXPECT_STREQ(path.GetDrive(), "C");
  EXPECT_EQ(PathTest::Folders(path), "Samples");
  EXPECT_EQ(PathTest::Take(path.GetFile(true)), "Kick.wav");

  FString host;
  host.Set_OS("#LIB#\\Kick.wav");
  EXPECT_EQ(PathTest::Path(host), "/C/Samples/Kick.wav");
}

TEST_F(FStringMacro, ExpandsTokensInsideReplacements) {
  Add("LIB", "/C/Samples/");
  Add("KIT", "#LIB#Kits/");
  EXPECT_EQ(Parsed("#KIT#x.wav"), "/C/Samples/Kits/x.wav");
  EXPECT_EQ(Parsed("#LIB#a#LIB#"), "/C/Samples/a/C/Samples/");
}

TEST_F(FStringMacro, TokensWithoutReplacementStay) {
  Add("A", "Z");
  Add("LIB", "/C/Samples/");
  Add("NULLREPL", nullptr);
  const struct {
    const char* text;
    const char* path;
  } cases[] = {
      {"#NONE#/x.wav", "#NONE#/x.wav"},
      // The closing "#" of a token left in place opens no new one, so A is never looked up.
      {"#NONE#A#B#", "#NONE#A#B#"},
      {"#lib#/x", "#lib#/x"},
      {"#NULLREPL#/x", "#NULLREPL#/x"},
      {"/C/#x", "/C/#x"},
      {"/C/x#", "/C/x#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parsed(c.text), c.path);
  }
  const FString kept("#NONE#/x.wav");
  EXPECT_FALSE(kept.isAbsolute());
  EXPECT_EQ(PathTest::Folders(kept), "#NONE#");
}

TEST_F(FStringMacro, EarliestPairOfANameWins) {
  Add("LIB", "/C/first/");
  Add("LIB", "/C/second/");
  EXPECT_EQ(Parsed("#LIB#x"), "/C/first/x");
  ASSERT_TRUE(FString::RemMacro("LIB"));
  EXPECT_EQ(Parsed("#LIB#x"), "/C/second/x");
  ASSERT_TRUE(FString::RemMacro("LIB"));
  EXPECT_EQ(Parsed("#LIB#x"), "#LIB#x");
  EXPECT_FALSE(FString::RemMacro("LIB"));
}

TEST_F(FStringMacro, TextReducedToNothingIsTheEmptyPath) {
  Add("EMPTY", "");
  EXPECT_EQ(Parsed("#EMPTY#"), kNull);
  EXPECT_EQ(Parsed("#EMPTY#/C/x"), "/C/x");
}

TEST_F(FStringMacro, ManyTokensInOneTextAllExpand) {
  Add("S", "a/");
  std::string text = "/C/";
  for (int i = 0; i < 150; ++i) text += "#S#";
  const FString path(text.c_str());
  EXPECT_EQ(path.GetDirCount(), 150);
  EXPECT_FALSE(path.isFile());
}

TEST_F(FStringMacro, ExpansionThatNeverEndsOrOutgrowsTheTextGivesTheEmptyPath) {
  const std::string big = "/C/" + std::string(297, 'b');  // 300 characters
  const std::string fits(511 - 5, 'f');  // with "/C/x/" in front, exactly 511 characters
  const std::string full = "/C/x/" + fits;
  Add("SELF", "#SELF#");
  Add("GROW", "x#GROW#");
  Add("PING", "#PONG#");
  Add("PONG", "#PING#");
  Add("BIG", big.c_str());
  Add("FITS", fits.c_str());
  const struct {
    const char* text;
    std::string path;
  } cases[] = {
      {"/C/#SELF#", kNull},  {"/C/#GROW#", kNull},  {"/C/#PING#", kNull},
      {"#BIG##BIG#", kNull}, {"/C/x/#FITS#", full}, {"/C/xy/#FITS#", kNull},  // one character more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parsed(c.text), c.path);
  }
}

}  // namespace
