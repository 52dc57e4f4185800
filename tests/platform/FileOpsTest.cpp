// The services that change entries: folders made and removed, files and links deleted, the
// read-only attribute, and whether a path lies inside a folder. The read-only rule holds for
// files and folders whoever runs the test, root included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "kelvo/FStat.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::TempDrive;

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

class FileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("Kits/kick.wav", "kick");
    drive.WriteFile("locked.wav", "keep me");
    drive.MakeFolder("Empty");
    drive.MakeFolder("Frozen/Inner");
    drive.WriteFile("Frozen/held.wav", "held");
    ASSERT_EQ(::chmod(drive.Path("locked.wav").c_str(), 0444), 0);
    ASSERT_EQ(::symlink(drive.Path("Kits").c_str(), drive.Path("KitsLink").c_str()), 0);
    ASSERT_EQ(::symlink(drive.Path("Kits/kick.wav").c_str(), drive.Path("KickLink").c_str()), 0);
    ASSERT_EQ(::chmod(drive.Path("Frozen").c_str(), 0555), 0);
  }
  void TearDown() override { ::chmod(drive.Path("Frozen").c_str(), 0755); }

  TempDrive drive;
};

// One row: the call on a text, its answer and errno, and what must hold afterwards.
struct Row {
  std::string text;
  bool result;
  int error;  // checked when the call fails
  std::function<bool()> after;
};

void CheckRows(const std::vector<Row>& rows, const std::function<bool(const char*)>& call) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    errno = 0;
    EXPECT_EQ(call(row.text.c_str()), row.result);
    if (!row.result) {
      EXPECT_EQ(errno, row.error) << std::strerror(errno);
    }
    if (row.after) {
      EXPECT_TRUE(row.after());
    }
  }
}

TEST_F(FileOpsTest, CreateDirectoryMakesOneFolder) {
  const std::string tooLong = drive.Host(std::string(1100, 'x'));
  CheckRows(
      {
          {drive.Host("New"), true, 0, [&] { return Exists(drive.Path("New")); }},
          {drive.Host("New2\\"), true, 0, [&] { return Exists(drive.Path("New2")); }},
          {drive.Host("Kits"), false, EEXIST, nullptr},
          {drive.Host("Kits\\kick.wav"), false, EEXIST, nullptr},
          {drive.Host("KitsLink"), false, EEXIST, nullptr},
          {drive.Host("Missing\\New"), false, ENOENT,
           [&] { return !Exists(drive.Path("Missing")); }},
          {drive.Host("locked.wav\\New"), false, ENOTDIR, nullptr},
          // A read-only folder takes no new entries, whoever asks.
          {drive.Host("Frozen\\New"), false, EACCES,
           [&] { return !Exists(drive.Path("Frozen/New")); }},
          {tooLong, false, ENAMETOOLONG, nullptr},
          {"DRUX_D:\\A\\VOLUME", false, ENOENT, nullptr},
      },
      OS::CreateDirectoryA);
}

TEST_F(FileOpsTest, RemoveDirectoryRemovesAnEmptyFolderOnly) {
  CheckRows(
      {
          {drive.Host("Empty"), true, 0, [&] { return !Exists(drive.Path("Empty")); }},
          {drive.Host("Kits"), false, ENOTEMPTY, [&] { return Exists(drive.Path("Kits")); }},
          {drive.Host("Kits\\kick.wav"), false, ENOTDIR, nullptr},
          // A link in a folder's place is no folder, with or without the separator.
          {drive.Host("KitsLink"), false, ENOTDIR, [&] { return Exists(drive.Path("KitsLink")); }},
          {drive.Host("KitsLink\\"), false, ENOTDIR,
           [&] { return Exists(drive.Path("Kits/kick.wav")); }},
          {drive.Host("Frozen\\Inner"), false, EACCES,
           [&] { return Exists(drive.Path("Frozen/Inner")); }},
          {drive.Host(), false, EBUSY, [&] { return Exists(drive.Path()); }},
          {drive.Host(".."), false, EBUSY, [&] { return Exists(drive.Path()); }},
          {drive.Host("Missing"), false, ENOENT, nullptr},
      },
      OS::RemoveDirectoryA);
}

TEST_F(FileOpsTest, DeleteFileRemovesFilesAndLinksOnly) {
  CheckRows(
      {
          {drive.Host("KickLink"), true, 0,
           [&] { return !Exists(drive.Path("KickLink")) && Exists(drive.Path("Kits/kick.wav")); }},
          {drive.Host("KitsLink"), true, 0,
           [&] { return !Exists(drive.Path("KitsLink")) && Exists(drive.Path("Kits/kick.wav")); }},
          {drive.Host("locked.wav"), false, EACCES,
           [&] { return Exists(drive.Path("locked.wav")); }},
          {drive.Host("Kits"), false, EISDIR, nullptr},
          {drive.Host("Kits\\kick.wav\\"), false, ENOTDIR, nullptr},
          {drive.Host("Frozen\\held.wav"), false, EACCES,
           [&] { return Exists(drive.Path("Frozen/held.wav")); }},
          {drive.Host("Missing.wav"), false, ENOENT, nullptr},
          {drive.Host("Kits\\kick.wav"), true, 0,
           [&] { return !Exists(drive.Path("Kits/kick.wav")); }},
      },
      OS::DeleteFileA);
}

TEST_F(FileOpsTest, AttributesMapReadOnlyToTheWriteBits) {
  struct Case {
    const char* text;
    uint32_t attributes;
  };
  const Case cases[] = {
      {"Kits\\kick.wav", kAttribArchive},
      {"locked.wav", kAttribArchive | kAttribReadOnly},
      {"Kits", kAttribFolder},
      {"Frozen", kAttribFolder | kAttribReadOnly},
      {"KitsLink", 0},  // the link itself: neither folder nor file
      {"Missing", OS::kInvalidFileAttributes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OS::GetFileAttributesA(drive.Host(c.text).c_str()), c.attributes);
  }

  const std::string kick = drive.Host("Kits\\kick.wav");
  ASSERT_EQ(::chmod(drive.Path("Kits/kick.wav").c_str(), 0664), 0);
  EXPECT_TRUE(OS::SetFileAttributesA(kick.c_str(), kAttribArchive | kAttribReadOnly));
  EXPECT_EQ(ModeOf(drive.Path("Kits/kick.wav")), 0444u);
  EXPECT_TRUE(OS::SetFileAttributesA(kick.c_str(), kAttribArchive | kAttribHidden));
  EXPECT_EQ(ModeOf(drive.Path("Kits/kick.wav")), 0644u);  // the owner only gets the bit back
  EXPECT_TRUE(OS::SetFileAttributesA(drive.Host("Frozen").c_str(), kAttribFolder));
  EXPECT_EQ(ModeOf(drive.Path("Frozen")), 0755u);

  // A link's target keeps its bits.
  EXPECT_FALSE(OS::SetFileAttributesA(drive.Host("KickLink").c_str(), kAttribReadOnly));
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(ModeOf(drive.Path("Kits/kick.wav")), 0644u);
  EXPECT_FALSE(OS::SetFileAttributesA(drive.Host("Missing").c_str(), 0));
}

TEST_F(FileOpsTest, SameOrInsideFollowsLinksAndOtherLetters) {
  drive.MakeFolder("Kits2");
  TempDrive other;
  ASSERT_TRUE(Host::Unmount(other.Letter()));
  ASSERT_TRUE(Host::MountFolder(other.Letter(), drive.Path("Kits").c_str()));
  const std::string kits = drive.Host("Kits");
  struct Case {
    std::string path;
    bool inside;
  };
  const Case cases[] = {
      {drive.Host("Kits"), true},
      {drive.Host("Kits\\"), true},
      {drive.Host("Kits\\kick.wav"), true},
      {drive.Host("Kits\\New\\Deeper\\"), true},  // need not exist
      {drive.Host("KitsLink\\New"), true},        // through a link
      {other.Host("New"), true},                  // another letter on the same folder
      {drive.Host("Kits2\\New"), false},          // a name that merely begins alike
      {drive.Host("Empty"), false},
      {drive.Host(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OS::IsSameOrInside(kits.c_str(), c.path.c_str()), c.inside);
  }
  EXPECT_FALSE(OS::IsSameOrInside(drive.Host("Missing").c_str(), drive.Host("Missing").c_str()));
  EXPECT_FALSE(OS::IsSameOrInside(drive.Host("locked.wav").c_str(), kits.c_str()));
  Host::DispatchDeviceChanges();
}

}  // namespace
}  // namespace Kelvo
