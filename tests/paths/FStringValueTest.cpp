// The path value as a value: partial renderings, accessors, the empty path, deep copies and
// assignment, and the process-wide partition switch that construction and assignment clear.
#include <gtest/gtest.h>

#include <functional>

#include "PathTestText.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FString;
using PathTest::kNull;
using PathTest::Take;

TEST(FStringValue, RendersTheSelectedParts) {
  struct Case {
    const char* text;
    bool withName;
    bool withExt;
    const char* path;
    const char* hostPath;
    const char* file;  // GetFile(withExt)
  };
  const Case cases[] = {
      {"/C/Samples/Kick.wav", true, true, "/C/Samples/Kick.wav", "C:\\Samples\\Kick.wav",
       "Kick.wav"},
      {"/C/Samples/Kick.wav", true, false, "/C/Samples/Kick", "C:\\Samples\\Kick", "Kick"},
      {"/C/Samples/Kick.wav", false, true, "/C/Samples/.wav", "C:\\Samples\\.wav", "Kick.wav"},
      {"/C/Samples/Kick.wav", false, false, "/C/Samples/", "C:\\Samples\\", "Kick"},
      {".hidden", false, false, kNull, "\\", kNull},
      {".hidden", true, true, ".hidden", "\\.hidden", ".hidden"},
      {"Kick.wav", false, false, kNull, "\\", "Kick"},
      {"/C/Samples/", true, true, "/C/Samples/", "C:\\Samples\\", kNull},
      {"", true, true, kNull, "\\", kNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.withName ? " name" : "") + (c.withExt ? " ext" : ""));
    FString path(c.text);
    EXPECT_EQ(Take(path.GetPath(c.withName, c.withExt)), c.path);
    EXPECT_EQ(Take(path.GetPath_OS(c.withName, c.withExt)), c.hostPath);
    EXPECT_EQ(Take(path.GetFile(c.withExt)), c.file);
  }
}

TEST(FStringValue, EmptyPathHasNothing) {
  const char* const texts[] = {nullptr, "", "/", "\\"};
  for (const char* text : texts) {
    SCOPED_TRACE(PathTest::Text(text));
    FString path(text);
    EXPECT_EQ(path.GetDrive(), nullptr);
    EXPECT_EQ(path.GetDirCount(), 0);
    EXPECT_EQ(path.GetDirectory(0), nullptr);
    EXPECT_EQ(path.GetFile(), nullptr);
    EXPECT_EQ(path.GetExtension(), nullptr);
    EXPECT_FALSE(path.isAbsolute());
    EXPECT_FALSE(path.isFile());
    EXPECT_FALSE(path.hasExtension());
    EXPECT_FALSE(path.IsDruxPath());
  }
}

TEST(FStringValue, GetDirectoryOutsideTheFoldersIsNull) {
  FString path("/C/A/B/x");
  ASSERT_EQ(path.GetDirCount(), 2);
  EXPECT_STREQ(path.GetDirectory(0), "A");
  EXPECT_STREQ(path.GetDirectory(1), "B");
  EXPECT_EQ(path.GetDirectory(-1), nullptr);
  EXPECT_EQ(path.GetDirectory(2), nullptr);
}

TEST(FStringValue, SetAndResetReplaceTheWholeValue) {
  FString path("/DRUX_D/A/VOL/PIANO.x");
  ASSERT_TRUE(path.IsDruxPath());
  path.Set("Kick");
  EXPECT_EQ(PathTest::Path(path), "Kick");
  EXPECT_FALSE(path.IsDruxPath());
  path.Set("DA:VOL\\PIANO");
  ASSERT_TRUE(path.IsDruxPath());
  path.Reset();
  EXPECT_EQ(PathTest::Path(path), kNull);
  EXPECT_FALSE(path.IsDruxPath());
}

TEST(FStringValue, CopiesAreDeepAndIndependent) {
  FString original("/DRUX_D/A/VOL/PIANO.x");
  FString copy(original);
  EXPECT_EQ(PathTest::Path(copy), "/DRUX_D/A/VOL/PIANO.x");
  EXPECT_TRUE(copy.IsDruxPath());
  EXPECT_NE(copy.GetDrive(), original.GetDrive());
  EXPECT_NE(copy.GetDirectory(0), original.GetDirectory(0));
  EXPECT_NE(copy.GetFile(), original.GetFile());
  EXPECT_NE(copy.GetExtension(), original.GetExtension());

  original.SetFile("OTHER.y", true);
  original.SetSubDir("SUB/");
  original.SetDrive("E");
  EXPECT_EQ(PathTest::Path(copy), "/DRUX_D/A/VOL/PIANO.x");
}

TEST(FStringValue, AssignmentReplacesTheTargetsValue) {
  FString target("/DRUX_D/A/VOL/PIANO.x");
  {
    const FString source("C:\\Samples\\Kick.wav");
    target = source;
  }
  EXPECT_EQ(PathTest::Path(target), "/C/Samples/Kick.wav");
  EXPECT_FALSE(target.IsDruxPath());

  const FString empty;
  target = empty;
  EXPECT_EQ(PathTest::Path(target), kNull);

  FString& self = target;
  target.Set("/C/A/B/x.y");
  target = self;
  EXPECT_EQ(PathTest::Path(target), "/C/A/B/x.y");
}

TEST(FStringValue, ConstructionAndAssignmentClearPartitionSkipping) {
  const FString source("/C/x");
  FString target;
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"default construction", [] { FString path; }},
      {"construction from a text", [] { FString path("/C/x"); }},
      {"copy construction", [&] { FString copy(source); }},
      {"assignment", [&] { target = source; }},
      {"self-assignment",
       [&] {
         FString& alias = target;
         target = alias;
       }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.first);
    FString::m_ignorePartitions = 1;
    operation.second();
    EXPECT_EQ(FString::m_ignorePartitions, 0);
  }
}

}  // namespace
