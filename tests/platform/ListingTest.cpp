// Find-first/next: "." and ".." first, then case-insensitive name order (ties in byte order),
// attribute bits, a snapshot taken at open, links never folders, and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "kelvo/FStat.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::TempDrive;

struct Listed {
  std::string name;
  uint32_t attrib;
  int64_t size;
};

// Every entry of the listing of `pattern`; false when it cannot be opened.
bool List(const std::string& pattern, std::vector<Listed>* out) {
  FStat record;
  const long handle = OS::FindFirst64(pattern.c_str(), &record);
  if (handle == -1) return false;
  do {
    out->push_back({record.name, record.attrib, record.size});
  } while (OS::FindNext64(handle, &record) == 0);
  EXPECT_EQ(OS::FindClose(handle), 0);
  return true;
}

std::vector<std::string> Names(const std::vector<Listed>& listed) {
  std::vector<std::string> names;
  for (const Listed& entry : listed) names.push_back(entry.name);
  return names;
}

TEST(ListingTest, DotsFirstThenNamesWithoutRegardToCase) {
  TempDrive drive;
  for (const char* name : {"b.wav", "B.wav", "a.wav", "_x", "Kits", "kick.WAV", "Z"}) {
    drive.WriteFile(name, "x");
  }
  std::vector<Listed> listed;
  ASSERT_TRUE(List(drive.Host("*"), &listed));
  const std::vector<std::string> expected = {".",     "..",       "_x",   "a.wav", "B.wav",
                                             "b.wav", "kick.WAV", "Kits", "Z"};
  EXPECT_EQ(Names(listed), expected);

  std::vector<Listed> again;  // "*.*" and a folder text without its last "\" list the same
  ASSERT_TRUE(List(drive.Host("*.*"), &again));
  EXPECT_EQ(Names(again), expected);
}

TEST(ListingTest, AttributesTimesAndSizes) {
  TempDrive drive;
  drive.WriteFile("Kits/kick.wav", "12345");
  drive.WriteFile(".hidden", "");
  drive.WriteFile("locked.wav", "abc");
  ASSERT_EQ(chmod(drive.Path("locked.wav").c_str(), 0444), 0);
  ASSERT_EQ(symlink("Kits", drive.Path("link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("Kits/kick.wav", drive.Path("link-to-file").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", drive.Path("dangling").c_str()), 0);

  std::vector<Listed> listed;
  ASSERT_TRUE(List(drive.Host("*"), &listed));
  struct Case {
    const char* name;
    uint32_t attrib;
    int64_t size;  // -1: not checked (a link's own size)
  };
  // Links are listed with their own status: never folders, never followed.
  const Case expected[] = {
      {".", kAttribFolder, 0},
      {"..", kAttribFolder, 0},
      {".hidden", kAttribArchive | kAttribHidden, 0},
      {"dangling", 0, -1},
      {"Kits", kAttribFolder, 0},
      {"link-to-file", 0, -1},
      {"link-to-folder", 0, -1},
      {"locked.wav", kAttribArchive | kAttribReadOnly, 3},
  };
  ASSERT_EQ(listed.size(), std::size(expected));
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(listed[i].name, expected[i].name);
    EXPECT_EQ(listed[i].attrib, expected[i].attrib);
    if (expected[i].size >= 0) {
      EXPECT_EQ(listed[i].size, expected[i].size);
    }
  }

  FStat record;
  const long handle = OS::FindFirst64(drive.Host("Kits\\*").c_str(), &record);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(OS::FindNext64(handle, &record), 0);
  ASSERT_EQ(OS::FindNext64(handle, &record), 0);
  EXPECT_STREQ(record.name, "kick.wav");
  EXPECT_EQ(record.size, 5);
  struct stat status;
  ASSERT_EQ(stat(drive.Path("Kits/kick.wav").c_str(), &status), 0);
  EXPECT_EQ(record.time_write.value, status.st_mtime);
  EXPECT_EQ(record.time_access.value, status.st_atime);
  EXPECT_EQ(OS::FindNext64(handle, &record), -1);
  EXPECT_EQ(OS::FindClose(handle), 0);
}

TEST(ListingTest, IsASnapshotOfTheFolderAtOpen) {
  TempDrive drive;
  drive.WriteFile("a.wav");
  drive.WriteFile("b.wav");
  FStat record;
  const long handle = OS::FindFirst64(drive.Host("*").c_str(), &record);
  ASSERT_NE(handle, -1);
  drive.WriteFile("c.wav");
  ASSERT_EQ(unlink(drive.Path("b.wav").c_str()), 0);
  std::vector<std::string> names = {record.name};
  while (OS::FindNext64(handle, &record) == 0) names.push_back(record.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a.wav", "b.wav"}));
  EXPECT_EQ(OS::FindClose(handle), 0);
}

TEST(ListingTest, DotDotOfTheDriveRootShowsNothingOutside) {
  TempDrive drive;
  drive.MakeFolder("Kits");
  std::vector<Listed> root;
  ASSERT_TRUE(List(drive.Host("..\\..\\*"), &root));  // climbs no further than the root
  ASSERT_GE(root.size(), 3u);
  EXPECT_EQ(root[2].name, "Kits");
  FStat record;
  struct stat own;
  ASSERT_EQ(stat(drive.Folder().c_str(), &own), 0);
  const long handle = OS::FindFirst64(drive.Host("*").c_str(), &record);
  ASSERT_EQ(OS::FindNext64(handle, &record), 0);
  EXPECT_STREQ(record.name, "..");
  EXPECT_EQ(record.time_write.value, own.st_mtime);
  OS::FindClose(handle);
}

TEST(ListingTest, FailsForWhatCannotBeListed) {
  TempDrive drive;
  drive.WriteFile("file.wav");
  FStat record;
  const std::string cases[] = {
      drive.Host("missing\\*"), drive.Host("file.wav\\*"), drive.Host("file.wav"),
      drive.Host("*.wav"),      "DRUX_D:\\A\\*",           "Q:\\*",
  };
  for (const std::string& pattern : cases) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(OS::FindFirst64(pattern.c_str(), &record), -1);
  }
  EXPECT_EQ(OS::FindFirst64(nullptr, &record), -1);
  EXPECT_EQ(OS::FindNext64(12345678, &record), -1);
  EXPECT_EQ(OS::FindClose(12345678), -1);

  {
    auto fault = KelvoTest::SyscallPatch<&Sys::Table::opendir>::Fail(1, EACCES);
    EXPECT_EQ(OS::FindFirst64(drive.Host("*").c_str(), &record), -1);
    EXPECT_EQ(errno, EACCES);
  }
  auto fault = KelvoTest::SyscallPatch<&Sys::Table::readdir>::Fail(2, EIO);
  EXPECT_EQ(OS::FindFirst64(drive.Host("*").c_str(), &record), -1);  // no partial listing
  EXPECT_EQ(errno, EIO);
}

TEST(ListingTest, EntriesThatVanishWhileListedAreLeftOut) {
  TempDrive drive;
  drive.WriteFile("a.wav");
  drive.WriteFile("b.wav");
  // The folder's own status, then the first entry's: that one fails as if it just went away.
  auto fault = KelvoTest::SyscallPatch<&Sys::Table::statx>::Fail(2, ENOENT);
  std::vector<Listed> listed;
  ASSERT_TRUE(List(drive.Host("*"), &listed));
  EXPECT_TRUE(fault.Fired());
  EXPECT_EQ(listed.size(), 3u);
}

// The statx calls of a listing: the folder each is relative to and the name it is given.
struct StatusCall {
  bool relativeToFolder;
  std::string name;
};
std::vector<StatusCall> g_statusCalls;
int RecordStatx(int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
  g_statusCalls.push_back({dirfd != AT_FDCWD, path});
  return Sys::RealCalls().statx(dirfd, path, flags, mask, out);
}

TEST(ListingTest, EntriesAreLookedUpByNameInTheOpenFolderWhateverItsDepth) {
  TempDrive drive;
  const std::string deep = "a\\b\\c\\d\\e\\f\\g\\h\\i\\j";
  drive.WriteFile("a/b/c/d/e/f/g/h/i/j/kick.wav", "x");
  drive.WriteFile("a/b/c/d/e/f/g/h/i/j/snare.wav", "xy");
  KelvoTest::SyscallPatch<&Sys::Table::statx> record(&RecordStatx);
  g_statusCalls.clear();
  std::vector<Listed> listed;
  ASSERT_TRUE(List(drive.Host(deep + "\\*"), &listed));
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".", "..", "kick.wav", "snare.wav"}));
  EXPECT_EQ(listed[3].size, 2);
  std::vector<std::string> byName;
  for (const StatusCall& call : g_statusCalls) {
    if (call.relativeToFolder) byName.push_back(call.name);
  }
  std::sort(byName.begin(), byName.end());
  EXPECT_EQ(byName, (std::vector<std::string>{"kick.wav", "snare.wav"}));
}

TEST(ListingTest, AFolderNamedWithItsDriveIsListedWithoutTheCurrentDirectory) {
  TempDrive drive;
  drive.WriteFile("Kits/kick.wav");
  auto cwd = KelvoTest::SyscallPatch<&Sys::Table::getcwd>::Fail(1000000, EIO);
  std::vector<Listed> listed;
  for (int i = 0; i < 3; ++i) {
    listed.clear();
    ASSERT_TRUE(List(drive.Host("Kits\\*"), &listed));
  }
  EXPECT_EQ(cwd.Calls(), 0);
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".", "..", "kick.wav"}));

  // A relative folder still takes the current directory.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(drive.Path("Kits").c_str()), 0);
  listed.clear();
  const bool relative = List("*", &listed);
  ASSERT_EQ(chdir(saved), 0);
  ASSERT_TRUE(relative);
  EXPECT_GT(cwd.Calls(), 0);
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".", "..", "kick.wav"}));
}

TEST(ListingTest, ADriveMountedAgainIsListedFromItsNewFolder) {
  TempDrive first;
  TempDrive second;
  first.WriteFile("one.wav");
  second.WriteFile("two.wav");
  std::vector<Listed> listed;
  ASSERT_TRUE(List(first.Host("*"), &listed));
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".", "..", "one.wav"}));
  const std::string letter(1, first.Letter());
  ASSERT_TRUE(Host::Unmount(first.Letter()));
  ASSERT_TRUE(Host::MountFolder(first.Letter(), second.Folder().c_str()));
  listed.clear();
  ASSERT_TRUE(List(letter + ":\\*", &listed));
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".", "..", "two.wav"}));
  ASSERT_TRUE(Host::Unmount(first.Letter()));
  ASSERT_TRUE(Host::MountFolder(first.Letter(), first.Folder().c_str()));
}

}  // namespace
}  // namespace Kelvo
