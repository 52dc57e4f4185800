// After every step of a sampler listing or scan, the record's name reads all zeros past its
// text, even after a longer name, and whatever the record held before the listing began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;

namespace {

KelvoDisc::File Sample(const char* name) {
  return KelvoDisc::File(name, 'S', KelvoTest::PatternBytes(10, 3));
}

// Long names followed by short ones at every level.
KelvoDisc::Disc LongThenShortDisc() {
  KelvoDisc::Partition a;
  a.volumes.push_back(
      KelvoDisc::Volume("ABCDEFGHIJKL", {Sample("MNOPQRSTUVWX"), Sample("K"), Sample("L M")}, 0));
  a.volumes.push_back(KelvoDisc::Volume("V", {Sample("X")}, 1));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("B", {Sample("Y")}, 0));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  return disc;
}

// A record whose name is full of stray bytes, as a caller's unused record may be.
FStat StrayRecord() {
  FStat record;
  std::memset(record.name, 'x', sizeof record.name);
  record.attrib = kAttribFolder;
  return record;
}

// The first byte past the text that is not zero, or -1 when there is none.
int StrayByteAt(const FStat& record) {
  for (size_t i = strnlen(record.name, sizeof record.name); i < sizeof record.name; ++i) {
    if (record.name[i] != '\0') return int(i);
  }
  return -1;
}

// Runs with partitions shown and ignored (the root then lists "A/VOLUME/" names).
class DruxNameTailTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { FString::EnableDruxPartitions(); }

  // Any new path value shows partitions again, so the setting follows the path's making.
  FString PathOf(const char* rest) {
    FString path(drive.Path(rest).c_str());
    if (GetParam()) FString::IgnoreDruxPartitions();
    return path;
  }

  ImageDrive drive{LongThenShortDisc()};
};

TEST_P(DruxNameTailTest, EveryListingStep) {
  using Names = std::vector<std::string>;
  const Names files = {"MNOPQRSTUVWX.S", "K.S", "L M.S"};
  struct Case {
    const char* rest;
    int kind;
    Names shown;
    Names ignored;
  } cases[] = {
      {"", kFindDirs, {"A/", "B/"}, {"A/ABCDEFGHIJKL/", "A/V/", "B/B/"}},
      {"A/", kFindDirs, {"ABCDEFGHIJKL/", "V/"}, {"ABCDEFGHIJKL/", "V/"}},
      {"A/ABCDEFGHIJKL/", kFindFiles, files, files},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rest) + " kind " + std::to_string(c.kind));
    FStat record = StrayRecord();
    const FString path = PathOf(c.rest);
    FileRef* cursor = path.FindFirst(&record, c.kind, "*", false);
    ASSERT_NE(cursor, nullptr);
    if (c.rest[0] == '\0') {
      EXPECT_STREQ(record.name, GetParam() ? "A/ABCDEFGHIJKL/" : "A/");
    }
    std::vector<std::string> names;
    do {
      SCOPED_TRACE(record.name);
      names.push_back(record.name);
      EXPECT_EQ(StrayByteAt(record), -1);
    } while (cursor->FindNext(&record));
    EXPECT_EQ(names, GetParam() ? c.ignored : c.shown);
    EXPECT_EQ(StrayByteAt(record), -1);
    EXPECT_EQ(record.name[0], '\0');
  }
}

TEST(DruxNameTail, EveryScanStep) {
  ImageDrive drive{LongThenShortDisc()};
  for (const char* rest : {"", "A/"}) {
    SCOPED_TRACE(rest);
    FStat record = StrayRecord();
    const FString path(drive.Path(rest).c_str());
    FScan scan(path, &record, 7, "*");
    std::vector<std::string> names;
    while (FStat* entry = scan.Next()) {
      SCOPED_TRACE(entry->name);
      EXPECT_EQ(StrayByteAt(*entry), -1);
      names.push_back(entry->name);
    }
    // The walk reached the longest names, so shorter ones came after longer ones.
    EXPECT_NE(std::find(names.begin(), names.end(),
                        std::string(rest[0] ? "" : "A/") + "ABCDEFGHIJKL/MNOPQRSTUVWX.S"),
              names.end());
    if (rest[0] == '\0') {
      EXPECT_EQ(names,
                (std::vector<std::string>{"A/", "A/ABCDEFGHIJKL/", "A/ABCDEFGHIJKL/MNOPQRSTUVWX.S",
                                          "A/ABCDEFGHIJKL/K.S", "A/ABCDEFGHIJKL/L M.S", "A/V/",
                                          "A/V/X.S", "B/", "B/B/", "B/B/Y.S"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, DruxNameTailTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Ignored" : "Shown";
                         });

}  // namespace
