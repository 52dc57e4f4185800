// Status queries on host paths: attributes, sizes, times, existence and access rights, and
// their failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "support/TempDrive.h"

namespace {

using KelvoTest::TempDrive;

class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.WriteFileOfSize("Samples/kick.wav", 1234);
    tree.WriteFileOfSize("Samples/locked.wav", 56);
    tree.MakeReadOnly("Samples/locked.wav");
    tree.MakeFolder("Samples/Kits");
    tree.MakeFolder("Samples/Frozen");
    tree.MakeReadOnly("Samples/Frozen");
  }
  void TearDown() override { ::chmod(tree.Path("Samples/Frozen").c_str(), 0755); }

  Kelvo::FString Path(const std::string& relative) const {
    return Kelvo::FString(tree.Host(relative).c_str());
  }

  TempDrive tree;
};

TEST_F(Status, AttributesSizeAndEmptyName) {
  struct Case {
    const char* path;
    uint32_t attrib;
    int64_t size;
  } cases[] = {
      {"Samples/kick.wav", 0x20, 1234},
      {"Samples/locked.wav", 0x21, 56},
      {"Samples/Kits/", 0x10, 0},
#ifdef _WIN32
      // Windows: a folder's read-only attribute bars no change, and its status shows none.
      {"Samples/Frozen/", 0x10, 0},
#else
      {"Samples/Frozen/", 0x11, 0},  // POSIX: the owner may not write
#endif
      {"", 0x10, 0},  // the drive root
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Kelvo::FStat record;
    std::memset(record.name, 'x', sizeof record.name);
    ASSERT_EQ(&record, Path(c.path).Stat(&record));
    EXPECT_EQ(c.attrib, record.attrib);
    if (!record.IsDir()) {
      EXPECT_EQ(c.size, record.size);
    }
    EXPECT_EQ(std::string(sizeof record.name, '\0'), std::string(record.name, sizeof record.name));
  }
}

TEST_F(Status, WithoutARecordOneIsAllocatedForTheCaller) {
  std::unique_ptr<Kelvo::FStat> record(Path("Samples/kick.wav").Stat(nullptr));
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(1234, record->size);
  EXPECT_EQ(nullptr, Path("Samples/missing.wav").Stat(nullptr));
}

TEST_F(Status, MissingPathFailsEveryQueryAndLeavesTheRecord) {
  for (const char* missing : {"Samples/missing.wav", "Nothing/", "Nothing/kick.wav"}) {
    SCOPED_TRACE(missing);
    Kelvo::FString path = Path(missing);
    Kelvo::FStat record;
    record.attrib = 0x7;
    record.size = 99;
    std::strcpy(record.name, "kept");
    EXPECT_EQ(nullptr, path.Stat(&record));
    EXPECT_EQ(0x7u, record.attrib);
    EXPECT_EQ(99, record.size);
    EXPECT_STREQ("kept", record.name);
    EXPECT_FALSE(path.Exists());
    EXPECT_EQ(-1, path.GetCreationTime().value);
    EXPECT_EQ(-1, path.GetAccessTime().value);
    EXPECT_EQ(-1, path.GetModificationTime().value);
    EXPECT_FALSE(path.AccessRead());
    EXPECT_FALSE(path.AccessWrite());
  }
}

// Read-only is the owner-write bit, whatever the process's privileges (CI runs as root).
TEST_F(Status, AccessRights) {
  struct Case {
    const char* path;
    bool exists, read, write;
  } cases[] = {
      {"Samples/kick.wav", true, true, true},       {"Samples/locked.wav", true, true, false},
      {"Samples/Kits/", true, false, false},        {"Samples/Frozen/", true, false, false},
      {"Samples/missing.wav", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Kelvo::FString path = Path(c.path);
    EXPECT_EQ(c.exists, path.Exists());
    EXPECT_EQ(c.read, path.AccessRead());
    EXPECT_EQ(c.write, path.AccessWrite());
    EXPECT_EQ(c.write, path.AccessReadWrite());
  }
}

TEST_F(Status, FileOfFiveGibibytesReportsItsFullSize) {
  const int64_t size = int64_t(5) << 30;
  if (!tree.SparseFile("big.bin", size)) GTEST_SKIP() << "this host makes no sparse files";
  Kelvo::FStat record;
  ASSERT_NE(nullptr, Path("big.bin").Stat(&record));
  EXPECT_EQ(size, record.size);
}

TEST_F(Status, TimesAfter2038KeepTheirFullValue) {
  const int64_t access = 4102444800;        // 2100-01-01 00:00:00 UTC
  const int64_t modification = 2147483648;  // one second past the 32-bit end
  ASSERT_TRUE(tree.SetTimes("Samples/kick.wav", access, modification));
  Kelvo::FString path = Path("Samples/kick.wav");
  EXPECT_EQ(access, path.GetAccessTime().value);
  EXPECT_EQ(modification, path.GetModificationTime().value);
  EXPECT_GT(path.GetCreationTime().value, 0);

  Kelvo::FStat record;
  ASSERT_NE(nullptr, path.Stat(&record));
  EXPECT_EQ(access, record.time_access.value);
  EXPECT_EQ(modification, record.time_write.value);
  EXPECT_EQ(path.GetCreationTime().value, record.time_create.value);

  Kelvo::GTime when;
  record.GetModificationTime(when);
  EXPECT_EQ(2038, when.year);
  EXPECT_EQ(1, when.month);
  EXPECT_EQ(19, when.day);
  EXPECT_EQ(3, when.hour);
  EXPECT_EQ(14, when.minute);
  EXPECT_EQ(8, when.second);
}

TEST_F(Status, FolderTimesComeFromTheFolderItself) {
  ASSERT_TRUE(tree.SetTimes("Samples/Kits", 1000000000, 1100000000));
  EXPECT_EQ(1100000000, Path("Samples/Kits/").GetModificationTime().value);
  EXPECT_EQ(1000000000, Path("Samples/Kits/").GetAccessTime().value);
}

// A sampler path names nothing on the host: every query fails, and Open opens nothing there.
TEST_F(Status, SamplerPathsReportFailure) {
  Kelvo::FString path("/DRUX_Q/A/VOLUME/KICK.S");
  ASSERT_TRUE(path.IsDruxPath());
  Kelvo::FStat record;
  EXPECT_EQ(nullptr, path.Stat(&record));
  EXPECT_EQ(nullptr, path.Stat(nullptr));
  EXPECT_FALSE(path.Exists());
  EXPECT_FALSE(path.AccessRead());
  EXPECT_FALSE(path.AccessWrite());
  EXPECT_EQ(-1, path.GetCreationTime().value);
  EXPECT_EQ(-1, path.GetAccessTime().value);
  EXPECT_EQ(-1, path.GetModificationTime().value);
  EXPECT_EQ(nullptr, path.Open("wb"));
}

#ifndef _WIN32  // POSIX only: the fixture's paths pass Windows' 260 characters
// A path whose rendering is longer than 1023 characters is refused, never asked about in a
// shortened form, even though the host holds it.
TEST_F(Status, OverlongRenderingFailsAsAFailedStatus) {
  const std::string part(200, 'p');
  std::string relative;
  for (int i = 0; i < 6; ++i) relative += part + "/";
  tree.WriteFileOfSize(relative + "deep.wav", 3);
  ASSERT_TRUE(tree.Exists(relative + "deep.wav"));

  Kelvo::FString path(tree.Host().c_str());
  for (int i = 0; i < 6; ++i) path += (part + "/").c_str();
  path += "deep.wav";
  std::unique_ptr<char, decltype(&std::free)> rendering(path.GetPath_OS(true, true), &std::free);
  ASSERT_GT(std::strlen(rendering.get()), 1023u);

  Kelvo::FStat record;
  EXPECT_EQ(nullptr, path.Stat(&record));
  EXPECT_EQ(-1, path.GetModificationTime().value);
  EXPECT_FALSE(path.AccessRead());
  EXPECT_FALSE(path.Exists());
}
#endif  // _WIN32

}  // namespace
