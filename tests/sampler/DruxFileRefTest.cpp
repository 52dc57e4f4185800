// Listings of sampler discs: the root with partitions shown and ignored, partitions, volumes,
// files filtered by type, and whole-tree walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;

namespace {

using Names = std::vector<std::string>;

KelvoDisc::File Sample(const char* name, uint8_t type = 'S') {
  return KelvoDisc::File(name, type, KelvoTest::PatternBytes(100, 9));
}

// A: VOLUME (entry 0: KICK sample, PIANO program, an X entry, a 12-character sample), SPARE
// (entry 3), unused entry 5, KEYS (entry 7), LAST (entry 99). B: OTHER (entry 2).
KelvoDisc::Disc ListingDisc() {
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume(
      "VOLUME",
      {Sample("KICK"), Sample("PIANO", 'P'), Sample("XKIND", 'X'), Sample("ABCDEFGHIJKL", 0xF3)},
      0));
  a.volumes.push_back(KelvoDisc::Volume("SPARE", {Sample("SNARE")}, 3));
  KelvoDisc::Volume unused("UNUSED", {Sample("GONE")}, 5);
  unused.inUse = false;
  a.volumes.push_back(unused);
  a.volumes.push_back(KelvoDisc::Volume("KEYS", {Sample("C3", 'p')}, 7));
  a.volumes.push_back(KelvoDisc::Volume("LAST", {Sample("NEVER")}, 99));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("OTHER", {Sample("HAT")}, 2));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  return disc;
}

// The names FindFirst/FindNext report, with the attributes of the folders checked on the way.
Names List(const FString& path, int kind, const char* patterns) {
  Names names;
  FStat record;
  FileRef* cursor = path.FindFirst(&record, kind, patterns, false);
  if (cursor == nullptr) {
    EXPECT_EQ(record.name[0], '\0');
    return names;
  }
  do {
    names.push_back(record.name);
    if (names.back().back() == '/') {
      EXPECT_EQ(record.attrib, kAttribFolder | kAttribReadOnly) << record.name;
    }
  } while (cursor->FindNext(&record));
  return names;
}

Names List(const std::string& path, int kind, const char* patterns) {
  return List(FString(path.c_str()), kind, patterns);
}

class DruxFileRefTest : public ::testing::Test {
 protected:
  ImageDrive drive{ListingDisc()};
};

}  // namespace

TEST_F(DruxFileRefTest, Listings) {
  struct Case {
    const char* rest;
    int kind;
    const char* patterns;
    Names expected;
  } cases[] = {
      {"", kFindDirs, "*", {"A/", "B/"}},
      {"A/", kFindDirs, "*", {"VOLUME/", "SPARE/", "KEYS/"}},
      {"B/", kFindDirs, "*", {"OTHER/"}},
      {"C/", kFindDirs, "*", {}},
      {"a/", kFindDirs, "*", {"VOLUME/", "SPARE/", "KEYS/"}},
      {"A/VOLUME/", kFindFiles, "*", {"KICK.S", "PIANO.P", "ABCDEFGHIJKL.S"}},
      {"A/VOLUME/", kFindFiles, "*.S", {"KICK.S", "ABCDEFGHIJKL.S"}},
      {"A/VOLUME/", kFindFiles, "*.P", {"PIANO.P"}},
      {"A/VOLUME/", kFindFiles, "KI.S;*.P", {"KICK.S", "PIANO.P"}},
      {"A/VOLUME/", kFindFiles, "*.*", {}},  // selects no file type
      {"A/VOLUME/", kFindFiles, "*.E", {}},
      {"A/VOLUME/", kFindFiles, nullptr, {}},
      {"A/VOLUME/", kFindDirs, "*", {}},
      {"A/volume/KICK.S", kFindFiles, "*", {"KICK.S", "PIANO.P", "ABCDEFGHIJKL.S"}},
      {"A/VOLUME/MORE/DEEPER/", kFindFiles, "*.P", {"PIANO.P"}},
      {"A/KEYS/", kFindFiles, "*", {"C3.P"}},
      {"A/UNUSED/", kFindFiles, "*", {}},  // not in use
      {"A/LAST/", kFindFiles, "*", {}},    // entry 99
      {"A/NOWHERE/", kFindFiles, "*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rest) + " " + (c.patterns ? c.patterns : "(null)"));
    EXPECT_EQ(List(drive.Path(c.rest), c.kind, c.patterns), c.expected);
  }
}

TEST_F(DruxFileRefTest, FlattenedRootListsEveryVolume) {
  FString root(drive.Path().c_str());
  FString::IgnoreDruxPartitions();
  EXPECT_EQ(List(root, kFindDirs, "*"), (Names{"A/VOLUME/", "A/SPARE/", "A/KEYS/", "B/OTHER/"}));
  FString::EnableDruxPartitions();
  EXPECT_EQ(List(root, kFindDirs, "*"), (Names{"A/", "B/"}));
}

TEST_F(DruxFileRefTest, AnyNewPathValueShowsPartitionsAgain) {
  FString::IgnoreDruxPartitions();
  FString root(drive.Path().c_str());
  EXPECT_EQ(List(root, kFindDirs, "*"), (Names{"A/", "B/"}));
  FString::IgnoreDruxPartitions();
  FString other = root;
  EXPECT_EQ(List(root, kFindDirs, "*"), (Names{"A/", "B/"}));
}

TEST(DruxFileRefFlattened, SkipsPartitionsWithoutVolumes) {
  KelvoDisc::Partition empty;
  empty.sizeBlocks = 8;
  KelvoDisc::Volume idle("IDLE", {Sample("X")}, 0);
  idle.inUse = false;
  empty.volumes.push_back(idle);
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("BVOL", {Sample("HAT")}, 4));
  KelvoDisc::Disc disc;
  disc.partitions = {empty, b};
  ImageDrive drive(disc);
  FString root(drive.Path().c_str());
  FString::IgnoreDruxPartitions();
  EXPECT_EQ(List(root, kFindDirs, "*"), (Names{"B/BVOL/"}));
  EXPECT_EQ(List(drive.Path("A/"), kFindDirs, "*"), Names{});
}

TEST_F(DruxFileRefTest, RecursiveWalks) {
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 7, "*"),
            (Names{"A/", "A/VOLUME/", "A/VOLUME/KICK.S", "A/VOLUME/PIANO.P",
                   "A/VOLUME/ABCDEFGHIJKL.S", "A/SPARE/", "A/SPARE/SNARE.S", "A/KEYS/",
                   "A/KEYS/C3.P", "B/", "B/OTHER/", "B/OTHER/HAT.S"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 6, "*.P"),
            (Names{"A/VOLUME/PIANO.P", "A/KEYS/C3.P"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("B/"), 7, "*"), (Names{"OTHER/", "OTHER/HAT.S"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 5, "*"),
            (Names{"A/", "A/VOLUME/", "A/SPARE/", "A/KEYS/", "B/", "B/OTHER/"}));
}

// A whole-tree walk of the root listed as volumes goes into each volume it reports.
TEST_F(DruxFileRefTest, RecursiveWalkOfFlattenedRootDescendsIntoEachVolume) {
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 7, "*", true),
            (Names{"A/VOLUME/", "A/VOLUME/KICK.S", "A/VOLUME/PIANO.P", "A/VOLUME/ABCDEFGHIJKL.S",
                   "A/SPARE/", "A/SPARE/SNARE.S", "A/KEYS/", "A/KEYS/C3.P", "B/OTHER/",
                   "B/OTHER/HAT.S"}));
  EXPECT_EQ(
      KelvoTest::ScanNames(drive.Path(), 6, "*.S", true),
      (Names{"A/VOLUME/KICK.S", "A/VOLUME/ABCDEFGHIJKL.S", "A/SPARE/SNARE.S", "B/OTHER/HAT.S"}));
}

// Volume names that begin with a partition's letter, or are one: the walk must not read them
// as partition folders and list another partition's volumes under their names.
TEST(DruxFileRefFlattened, VolumeNamesAreNeverReadAsPartitions) {
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("BASS", {Sample("SUB")}, 0));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("ACOUSTIC", {Sample("GUITAR")}, 0));
  b.volumes.push_back(KelvoDisc::Volume("B", {Sample("KICK")}, 1));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  ImageDrive drive(disc);
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 7, "*", true),
            (Names{"A/BASS/", "A/BASS/SUB.S", "B/ACOUSTIC/", "B/ACOUSTIC/GUITAR.S", "B/B/",
                   "B/B/KICK.S"}));
}

TEST_F(DruxFileRefTest, StoppingEarlyReleasesTheCursor) {
  FStat record;
  FString root(drive.Path().c_str());
  FileRef* cursor = root.FindFirst(&record, 7, "*", false);
  ASSERT_NE(cursor, nullptr);
  ASSERT_TRUE(cursor->FindNext(&record));
  ASSERT_TRUE(cursor->FindNext(&record));
  EXPECT_STREQ(record.name, "KICK.S");
  delete cursor;  // the sanitizers check the nested cursors are released
}

TEST(DruxFileRefDrives, AAndBGiveNothing) {
  for (const char* path : {"/DRUX_A/", "/DRUX_B/A/", "/DRUX_/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(List(std::string(path), 7, "*"), Names{});
  }
}
