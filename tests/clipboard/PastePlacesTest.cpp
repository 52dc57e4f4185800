// Where a pasted item goes: the destination and source of plain items, and the items left out
// because they would leave the target, fall onto it, or land inside their own source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clipboard/PastePlaces.h"

using namespace Kelvo;

namespace {

std::string Rendered(const FString& path) {
  char* text = path.GetPath(true, true);
  std::string result = text != nullptr ? text : "";
  free(text);
  return result;
}

TEST(PastePlaces, PlainItemsGoBelowTheTarget) {
  struct Case {
    const char* item;
    const char* destination;
    const char* source;
  } cases[] = {
      {"kick.wav", "/T/dst/kick.wav", "/S/src/kick.wav"},
      {"Kits/", "/T/dst/Kits/", "/S/src/Kits/"},
      {"Kits/Drums/snare.aif", "/T/dst/Kits/Drums/snare.aif", "/S/src/Kits/Drums/snare.aif"},
      {"A/VOL 1/KICK.S", "/T/dst/A/VOL 1/KICK.S", "/S/src/A/VOL 1/KICK.S"},
      {"...", "/T/dst/...", "/S/src/..."},  // a name of three dots is only a name
      {".hidden", "/T/dst/.hidden", "/S/src/.hidden"},
      {"a..b/", "/T/dst/a..b/", "/S/src/a..b/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    PastePlaces places;
    ASSERT_TRUE(FormPastePlaces(c.item, FString("/T/dst/"), FString("/S/src/"), &places));
    EXPECT_EQ(Rendered(places.destination), c.destination);
    EXPECT_EQ(Rendered(places.source), c.source);
  }
}

TEST(PastePlaces, ItemsThatLeaveTheTargetOrFallOntoItAreLeftOut) {
  for (const char* item :
       {"", "/", "..", "../", "../x.wav", "A/../", "A/../KICK.S", "A/../../x", ".", "./", "A/./",
        "A/.", "/abs.wav", "A//", "A//KICK.S", "a\\..\\x", "Kits\\", "..\\..\\x.wav"}) {
    SCOPED_TRACE(item);
    PastePlaces places;
    EXPECT_FALSE(FormPastePlaces(item, FString("/T/dst/"), FString("/S/src/"), &places));
  }
}

TEST(PastePlaces, ATreePastedIntoItselfIsLeftOut) {
  struct Case {
    const char* target;
    const char* item;
    bool formed;
  } cases[] = {
      {"/S/src/Kits/", "Kits/", false},           // into itself
      {"/S/src/Kits/", "Kits/kick.wav", false},   // and everything of that tree
      {"/S/src/Kits/Deep/", "Kits/Sub/", false},  // deeper inside it
      {"/s/src/Kits/", "Kits/", false},           // drive letters in either case
      {"/S/src/", "Kits/", false},                // the tree onto itself
      {"/S/src/Kits/", "kick.wav", true},         // a file of the folder above
      {"/S/src/Kits/", "Loops/", true},           // a sibling tree
      {"/S/src/Kitsch/", "Kits/", true},          // a name that merely starts the same
      {"/S/src/kits/", "Kits/", true},            // host names keep their case
      {"/U/src/Kits/", "Kits/", true},            // another drive
      {"/S/", "Kits/", true},                     // above the source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.item);
    PastePlaces places;
    EXPECT_EQ(FormPastePlaces(c.item, FString(c.target), FString("/S/src/"), &places), c.formed);
  }
}

TEST(PastePlaces, SameFileComparesDrivesWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/T/src/kick.wav", "/T/src/kick.wav", true},
      {"/t/src/kick.wav", "/T/src/kick.wav", true},
      {"/T/src/kick.wav", "/T/src/Kick.wav", false},
      {"/T/src/kick.wav", "/T/src/kick.WAV", false},
      {"/T/src/kick.wav", "/T/src/kick", false},
      {"/T/src/kick.wav", "/T/dst/kick.wav", false},
      {"/T/src/a/kick.wav", "/T/src/kick.wav", false},
      {"/T/src/kick.wav", "/U/src/kick.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(SameFile(FString(c.a), FString(c.b)), c.same);
    EXPECT_EQ(SameFile(FString(c.b), FString(c.a)), c.same);
  }
}

TEST(PastePlaces, FolderItemsEndWithASlash) {
  EXPECT_TRUE(IsFolderItem("Kits/"));
  EXPECT_TRUE(IsFolderItem("A/VOL/"));
  EXPECT_FALSE(IsFolderItem("Kits/kick.wav"));
  EXPECT_FALSE(IsFolderItem("kick.wav"));
  EXPECT_FALSE(IsFolderItem(""));
}

}  // namespace
