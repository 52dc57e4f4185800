// Host folder listings through FindFirst/FindNext and FScan: kinds, patterns, order, relative
// names, changes during a walk, early stops and names too long to hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#ifndef _WIN32
#include <cerrno>

#include "platform/posix/ListingTestHelper.h"
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"

namespace {

using KelvoTest::TempDrive;
using Names = std::vector<std::string>;

// a.wav b.aif Empty/ Kits/{Drums/{kick.wav snare.aif} hat.wav} README .hidden.wav
class HostScan : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFileOfSize("a.wav", 10);
    tree.WriteFileOfSize("b.aif", 20);
    tree.WriteFileOfSize("README", 1);
    tree.WriteFile(".hidden.wav");
    tree.MakeFolder("Empty");
    tree.WriteFileOfSize("Kits/Drums/kick.wav", 30);
    tree.WriteFileOfSize("Kits/Drums/snare.aif", 40);
    tree.WriteFileOfSize("Kits/hat.wav", 50);
  }

  Kelvo::FString Path(const std::string& relative = "") const {
    return Kelvo::FString(tree.Host(relative).c_str());
  }

  // Every name an FScan gives.
  Names Scan(const std::string& folder, int kind, const char* patterns) const {
    Kelvo::FString path = Path(folder);
    Kelvo::FScan scan(path, nullptr, kind, patterns);
    Names names;
    while (Kelvo::FStat* entry = scan.Next()) names.push_back(entry->name);
    return names;
  }

  // Every name FindFirst and FindNext give, without the scan's relative names.
  Names Cursor(const std::string& folder, int kind, const char* patterns) const {
    Kelvo::FStat record;
    Names names;
    Kelvo::FileRef* cursor = Path(folder).FindFirst(&record, kind, patterns, false);
    if (cursor == nullptr) return names;
    do names.push_back(record.name);
    while (cursor->FindNext(&record));
    return names;
  }

  TempDrive tree;
};

TEST_F(HostScan, KindsAndPatternsThroughTheScan) {
  struct Case {
    int kind;
    const char* patterns;
    Names expected;
  } cases[] = {
      {7,
       "*",
       {".hidden.wav", "a.wav", "b.aif", "Empty/", "Kits/", "Kits/Drums/", "Kits/Drums/kick.wav",
        "Kits/Drums/snare.aif", "Kits/hat.wav", "README"}},
      {1, "*", {"Empty/", "Kits/"}},
      {2, "*", {".hidden.wav", "a.wav", "b.aif", "README"}},
      {2, "*.wav", {".hidden.wav", "a.wav"}},
      {3, "*.AIF;README", {"b.aif", "README"}},
      {5, "*", {"Empty/", "Kits/", "Kits/Drums/"}},
      {6, "*.wav", {".hidden.wav", "a.wav", "Kits/Drums/kick.wav", "Kits/hat.wav"}},
      {6, "*.aif", {"b.aif", "Kits/Drums/snare.aif"}},
      {7, "Kits;*.aif", {"b.aif", "Kits/", "Kits/Drums/snare.aif"}},
      {7, "", {"Empty/", "Kits/", "Kits/Drums/", "README"}},
      {7, "*.mp3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " '" + c.patterns + "'");
    EXPECT_EQ(c.expected, Scan("", c.kind, c.patterns));
  }
}

#ifndef _WIN32  // POSIX only: names that differ in case alone are one name on Windows
// Names that are equal without regard to case keep one order, byte order, however the folder
// holds them: the order does not follow the order in which they were made.
TEST(HostScanOrder, NamesEqualWithoutRegardToCaseGoInByteOrder) {
  const Names expected = {"_", "A", "a", "AB", "Ab", "aB", "ab", "B.WAV", "b.wav", "Kits/"};
  const Names orders[] = {
      {"_", "A", "a", "AB", "Ab", "aB", "ab", "b.wav", "B.WAV", "Kits"},
      {"Kits", "B.WAV", "b.wav", "ab", "aB", "Ab", "AB", "a", "A", "_"},
      {"aB", "_", "B.WAV", "AB", "a", "Kits", "ab", "A", "b.wav", "Ab"},
  };
  for (const Names& made : orders) {
    SCOPED_TRACE(made.front());
    TempDrive drive;
    for (const std::string& name : made) {
      if (name == "Kits") {
        drive.MakeFolder(name);
      } else {
        drive.WriteFile(name);
      }
    }
    Kelvo::FString path(drive.Host().c_str());
    Kelvo::FScan scan(path, nullptr, 3, "*");
    Names names;
    while (Kelvo::FStat* entry = scan.Next()) names.push_back(entry->name);
    EXPECT_EQ(expected, names);
  }
}

#endif  // _WIN32

#ifndef _WIN32  // POSIX only: a backslash cannot be part of a name on Windows
// A host folder may hold a "\" in its name, which host syntax reads as a separator: the walk
// reports such a folder but does not go in, so it never lists a\b/ from a/b/ under the wrong
// name, nor anything of the folder itself.
TEST(HostScanNames, AFolderNamedWithABackslashIsNotEntered) {
  TempDrive drive;
  drive.WriteFile("a\\b/inner.wav");
  drive.WriteFile("a/b/decoy.wav");
  drive.WriteFile("z\\y.wav");
  Kelvo::FString path(drive.Host().c_str());
  Kelvo::FScan scan(path, nullptr, 7, "*");
  Names names;
  while (Kelvo::FStat* entry = scan.Next()) names.push_back(entry->name);
  EXPECT_EQ((Names{"a/", "a/b/", "a/b/decoy.wav", "a\\b/", "z\\y.wav"}), names);
  // Not entered, and not passed over in silence either.
  ASSERT_EQ(scan.FailureCount(), 1);
  EXPECT_STREQ(scan.FailedFolder(0), "a\\b/");
  EXPECT_STREQ(scan.FailureReason(0), "its name or path cannot be followed");
}

#endif  // _WIN32

TEST_F(HostScan, CursorReportsBareNames) {
  EXPECT_EQ((Names{".hidden.wav", "a.wav", "kick.wav", "hat.wav"}), Cursor("", 6, "*.wav"));
  EXPECT_EQ((Names{"Empty/", "Kits/", "Drums/"}), Cursor("", 5, "*"));
  EXPECT_EQ((Names{"Drums/", "hat.wav"}), Cursor("Kits/", 3, "*"));
}

TEST_F(HostScan, PathNamingAFileListsItsFolder) {
  EXPECT_EQ((Names{"Drums/", "hat.wav"}), Cursor("Kits/hat.wav", 3, "*"));
  EXPECT_EQ((Names{"kick.wav", "snare.aif"}), Scan("Kits/Drums/kick.wav", 2, "*"));
}

TEST_F(HostScan, EntriesCarryTheirStatus) {
  Kelvo::FString path = Path();
  Kelvo::FScan scan(path, nullptr, 7, "*");
  int seen = 0;
  while (Kelvo::FStat* entry = scan.Next()) {
    const std::string name = entry->name;
    SCOPED_TRACE(name);
    const bool folder = name.back() == '/';
    EXPECT_EQ(folder, entry->IsDir());
    if (!folder) {
      struct stat status {};
      ASSERT_EQ(0, ::stat(tree.Path(name).c_str(), &status));
      EXPECT_EQ(int64_t(status.st_size), entry->size);
      EXPECT_EQ(int64_t(status.st_mtime), entry->time_write.value);
    }
    ++seen;
  }
  EXPECT_EQ(10, seen);
}

TEST_F(HostScan, NothingToListGivesNullAndAClearedRecord) {
  struct Case {
    const char* folder;
    int kind;
    const char* patterns;
  } cases[] = {
      {"Missing/", 7, "*"}, {"Empty/", 7, "*"},    {"", 7, nullptr},
      {"", 2, "*.mp3"},     {"Kits/", 6, "*.mp3"},
  };
#ifndef _WIN32  // POSIX only: the count of open listings is the POSIX host layer's
  const size_t listings = Kelvo::Platform::OpenListingCount();
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.kind));
    Kelvo::FStat record;
    record.attrib = 0x10;
    std::strcpy(record.name, "stale/");
    EXPECT_EQ(nullptr, Path(c.folder).FindFirst(&record, c.kind, c.patterns, true));
    EXPECT_EQ(0u, record.attrib);
    EXPECT_EQ(std::string(sizeof record.name, '\0'), std::string(record.name, sizeof record.name));

    Kelvo::FString path = Path(c.folder);
    Kelvo::FScan scan(path, &record, c.kind, c.patterns);
    EXPECT_EQ(nullptr, scan.Next());
    EXPECT_EQ(nullptr, scan.Next());
    // Only the folder that is not there is one the scan could not read.
    EXPECT_EQ(scan.Failed(), std::string(c.folder) == "Missing/");
#ifndef _WIN32
    EXPECT_EQ(listings, Kelvo::Platform::OpenListingCount());  // none left open
#endif
  }
}

TEST_F(HostScan, ScanWithAGivenRecordFillsThatRecord) {
  Kelvo::FStat record;
  Kelvo::FString path = Path("Kits/");
  Kelvo::FScan scan(path, &record, 2, "*");
  EXPECT_EQ(&record, scan.Next());
  EXPECT_STREQ("hat.wav", record.name);
  EXPECT_EQ(nullptr, scan.Next());
  EXPECT_EQ(nullptr, scan.Next());
}

// A reported folder that goes away before the next step is skipped quietly.
TEST_F(HostScan, FolderChangedDuringTheWalkIsSkipped) {
  struct Case {
    const char* what;
    void (*change)(const TempDrive&);
  } cases[] = {
      {"deleted", [](const TempDrive& t) { t.Remove("Kits"); }},
      {"renamed", [](const TempDrive& t) { t.Rename("Kits", "Moved"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive local;
    local.WriteFile("a.wav");
    local.WriteFile("Kits/Drums/kick.wav");
    local.WriteFile("Kits/hat.wav");
    local.WriteFile("z.wav");
    Kelvo::FString path(local.Host().c_str());
    Kelvo::FScan scan(path, nullptr, 7, "*");
    Names names;
    while (Kelvo::FStat* entry = scan.Next()) {
      names.push_back(entry->name);
      if (names.back() == "Kits/") c.change(local);
    }
    EXPECT_EQ((Names{"a.wav", "Kits/", "z.wav"}), names);
    EXPECT_FALSE(scan.Failed());  // a folder that went away held nothing
  }
}

#ifndef _WIN32  // POSIX only: the failure comes through the POSIX host's system call table
TEST_F(HostScan, AFolderThatCannotBeListedIsNamedWithItsReason) {
  const struct {
    int call;  // the listing that fails: the root, Empty, Kits, Kits/Drums in walk order
    int error;
    Names names;
    const char* folder;
    const char* reason;
  } cases[] = {
      {4,
       EACCES,
       {".hidden.wav", "a.wav", "b.aif", "Empty/", "Kits/", "Kits/Drums/", "Kits/hat.wav",
        "README"},
       "Kits/Drums/",
       "cannot list the folder: Permission denied"},
      {1, EIO, {}, "", "cannot list the folder: Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Names names;
    Kelvo::FString path = Path();
    Kelvo::FScan scan(path, nullptr, 7, "*");
    {
      const auto opendir =
          KelvoTest::SyscallPatch<&Kelvo::Sys::Table::opendir>::Fail(c.call, c.error);
      while (Kelvo::FStat* entry = scan.Next()) names.push_back(entry->name);
      EXPECT_TRUE(opendir.Fired());
    }
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(scan.Failed());
    ASSERT_EQ(scan.FailureCount(), 1);
    EXPECT_STREQ(scan.FailedFolder(0), c.folder);
    EXPECT_STREQ(scan.FailureReason(0), c.reason);
    // The tree's size leaves that folder out, and says so.
    const auto again = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::opendir>::Fail(c.call, c.error);
    EXPECT_EQ(path.GetSize(), -1);
  }
}
#endif

#ifndef _WIN32  // POSIX only: the count of open listings is the POSIX host layer's
// Stopping early releases every cursor of the chain with its listing (LSan sees lost objects):
// a walk holds one listing per folder it stands in, and none is left once it is gone.
TEST_F(HostScan, EarlyStopReleasesEveryCursor) {
  const size_t listings = Kelvo::Platform::OpenListingCount();
  for (int steps = 1; steps <= 10; ++steps) {
    SCOPED_TRACE(steps);
    {
      Kelvo::FString path = Path();
      Kelvo::FScan scan(path, nullptr, 7, "*");
      for (int i = 0; i < steps; ++i) ASSERT_NE(nullptr, scan.Next());
      EXPECT_GT(Kelvo::Platform::OpenListingCount(), listings);
    }
    EXPECT_EQ(listings, Kelvo::Platform::OpenListingCount());
    {
      Kelvo::FStat record;
      Kelvo::FileRef* cursor = Path().FindFirst(&record, 7, "*", false);
      ASSERT_NE(nullptr, cursor);
      for (int i = 1; i < steps; ++i) ASSERT_TRUE(cursor->FindNext(&record));
      EXPECT_GT(Kelvo::Platform::OpenListingCount(), listings);
      delete cursor;
    }
    EXPECT_EQ(listings, Kelvo::Platform::OpenListingCount());
  }
  // Reporting Kits/Drums/ the walk stands in the root and Kits/; inside it, in three folders.
  Kelvo::FString path = Path();
  Kelvo::FScan scan(path, nullptr, 7, "*");
  for (int i = 0; i < 5; ++i) ASSERT_NE(nullptr, scan.Next());
  EXPECT_STREQ("Kits/Drums/", scan.Next()->name);
  EXPECT_EQ(listings + 2, Kelvo::Platform::OpenListingCount());
  EXPECT_STREQ("Kits/Drums/kick.wav", scan.Next()->name);
  EXPECT_EQ(listings + 3, Kelvo::Platform::OpenListingCount());
}

#endif  // _WIN32

TEST_F(HostScan, MovedScanCarriesOnAndTheSourceIsOver) {
  Kelvo::FString path = Path();
  Kelvo::FScan first(path, nullptr, 7, "*");
  ASSERT_NE(nullptr, first.Next());
  ASSERT_NE(nullptr, first.Next());
  ASSERT_NE(nullptr, first.Next());
  ASSERT_NE(nullptr, first.Next());
  ASSERT_NE(nullptr, first.Next());
  Kelvo::FStat* entry = first.Next();
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("Kits/Drums/", entry->name);

  Kelvo::FScan second(std::move(first));
  EXPECT_EQ(nullptr, first.Next());
  entry = second.Next();
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("Kits/Drums/kick.wav", entry->name);

  // Assigning over a running scan releases that scan's cursor and record.
  Kelvo::FString kits = Path("Kits/");
  Kelvo::FScan third(kits, nullptr, 3, "*");
  ASSERT_NE(nullptr, third.Next());
  third = std::move(second);
  EXPECT_EQ(nullptr, second.Next());
  Names rest;
  while ((entry = third.Next()) != nullptr) rest.push_back(entry->name);
  EXPECT_EQ((Names{"Kits/Drums/snare.aif", "Kits/hat.wav", "README"}), rest);
}

// A scan keeps the address of its path: one made of a temporary path value (or of a text that
// would become one) must not compile, while named values of either constness still do.
static_assert(
    !std::is_constructible_v<Kelvo::FScan, Kelvo::FString, Kelvo::FStat*, int, const char*>);
static_assert(!std::is_constructible_v<Kelvo::FScan, const Kelvo::FString&&, Kelvo::FStat*, int,
                                       const char*>);
static_assert(!std::is_constructible_v<Kelvo::FScan, const char*, Kelvo::FStat*, int, const char*>);
static_assert(
    std::is_constructible_v<Kelvo::FScan, Kelvo::FString&, Kelvo::FStat*, int, const char*>);
static_assert(
    std::is_constructible_v<Kelvo::FScan, const Kelvo::FString&, Kelvo::FStat*, int, const char*>);

// Folders the walk cannot name exactly are not listed; no entry is ever reported under a name
// cut short, and nothing outside the scanned folder comes back. A decoy at the root of the
// current drive catches a descent whose folder text was dropped.
TEST_F(HostScan, LongNamesAreRefusedNeverCut) {
  TempDrive local;
  const std::string part(120, 'd');
  std::string deep;
  std::vector<std::string> levels;
  for (int level = 0; level < 9; ++level) {
    levels.push_back(part + std::to_string(level) + "/");
    deep += levels.back();
    local.WriteFile(deep + "f.wav");
  }
  // The current drive is the one whose folder holds the current directory.
  TempDrive decoys;
  for (const std::string& level : levels) decoys.WriteFile(level + "wrong.wav");
  local.WriteFile(std::string(250, 'n') + ".wav");

  char previous[4096];
  ASSERT_NE(nullptr, ::getcwd(previous, sizeof previous));
  ASSERT_EQ(0, ::chdir(decoys.Path().c_str()));
  Kelvo::FString path(local.Host().c_str());
  Kelvo::FScan scan(path, nullptr, 7, "*");
  Names names;
  while (Kelvo::FStat* entry = scan.Next()) names.push_back(entry->name);
  ASSERT_EQ(0, ::chdir(previous));

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::string::npos, name.find("wrong"));
    EXPECT_TRUE(local.Exists(name));
  }
  // The shallow levels are there, the long file name whole; the deepest are refused.
#ifdef _WIN32  // Windows: the host's own path limit (MAX_PATH) stops the walk two levels down
  ASSERT_GE(names.size(), 3u);
#else
  ASSERT_GE(names.size(), 8u);
#endif
  EXPECT_EQ(part + "0/", names[0]);
  EXPECT_EQ(part + "0/" + part + "1/", names[1]);
  EXPECT_EQ(std::string(250, 'n') + ".wav", names.back());
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), deep + "f.wav"));
#ifndef _WIN32  // on Windows the host's own path limit (MAX_PATH) ends the walk first
  // Each folder holding a refused entry, or too deep to be walked, is told of once.
  EXPECT_TRUE(scan.Failed());
  ASSERT_GE(scan.FailureCount(), 1);
  for (int i = 0; i < scan.FailureCount(); ++i) {
    const std::string reason = scan.FailureReason(i);
    EXPECT_TRUE(reason == "it holds an entry whose path is too long to name" ||
                reason == "its name or path cannot be followed")
        << reason;
    if (i > 0) {
      EXPECT_STRNE(scan.FailedFolder(i), scan.FailedFolder(i - 1));
    }
  }
#endif
  // A folder whose rendering does not fit the listing's buffer is not listed at all.
  const std::string wide(200, 'w');
  Kelvo::FString far(local.Host().c_str());
  std::string relative;
  for (int i = 0; i < 6; ++i) {
    relative += wide + "/";
    far += (wide + "/").c_str();
  }
  local.WriteFile(relative + "x.wav");
  Kelvo::FStat record;
  EXPECT_EQ(nullptr, far.FindFirst(&record, 7, "*", false));
  EXPECT_STREQ("", record.name);
}

}  // namespace
