// Detection of sampler discs, the disc label, the naming probe and the sampler volume record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/VDruxInfo.h"
#include "sampler/DruxVolume.h"
#include "support/FakeCD.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::FakeCD;
using KelvoTest::ImageDrive;
using KelvoTest::ScopedCD;

namespace {

// The record's constructor is the registry's; tests reach it through a subclass.
class TestRecord : public VDruxInfo {
 public:
  explicit TestRecord(int drive) : VDruxInfo(drive, DRIVE_ACCESS_READ) {}
  TestRecord(const TestRecord& other) = default;
  ~TestRecord() override = default;
  using VDruxInfo::FirstInit;
};

KelvoDisc::File Entry(const char* name, uint8_t type, uint8_t validity = 1) {
  return KelvoDisc::File(name, type, KelvoTest::PatternBytes(50, 3), validity);
}

KelvoDisc::Disc LabelledDisc(KelvoDisc::Name label) {
  KelvoDisc::Disc disc = KelvoTest::OneVolumeDisc("VOLUME", {Entry("KICK", 'S')});
  disc.label = label;
  return disc;
}

std::string FieldText(const char* field) { return std::string(field, strnlen(field, 12)); }

}  // namespace

TEST(IsDruxDisc, RecognisesOnlyGoodSamplerDiscs) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    bool expected;
  };
  KelvoDisc::Disc good = KelvoTest::OneVolumeDisc("VOLUME", {Entry("KICK", 'S')});
  KelvoDisc::Disc badSum = good;
  badSum.badChecksum = true;
  KelvoDisc::Disc sizeZero = good;
  sizeZero.partitions[0].sizeField = 0;
  KelvoDisc::Disc badWords = good;
  badWords.partitions[0].validWords = false;  // not part of detection
  Case cases[] = {
      {"sampler disc", KelvoDisc::Build(good).bytes, true},
      {"checksum one off", KelvoDisc::Build(badSum).bytes, false},
      {"partition A of size 0", KelvoDisc::Build(sizeZero).bytes, false},
      {"header words wrong", KelvoDisc::Build(badWords).bytes, true},
      {"ISO 9660 data disc", KelvoDisc::BuildIsoImage("DATA"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDrive drive(c.image);
    EXPECT_EQ(IsDruxDisc(drive.Number()), c.expected);
  }
  EXPECT_FALSE(IsDruxDisc(-1));
  EXPECT_FALSE(IsDruxDisc(26));
}

TEST(IsDruxDisc, TableOfContentsMustNameADataTrack) {
  const std::vector<uint8_t> image =
      KelvoDisc::Build(KelvoTest::OneVolumeDisc("VOLUME", {Entry("KICK", 'S')})).bytes;
  struct Case {
    uint8_t lastTrack;
    uint8_t control;
    bool expected;
  } cases[] = {
      {1, 0x14, true},  {1, 0x16, true},     {1, 0x10, false},
      {0, 0x14, false}, {0x80, 0x14, false},  // a last track read as a signed byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lastTrack) + "/" + std::to_string(c.control));
    FakeCD fake;
    fake.sectors = [&](int64_t sector, uint8_t* out) {
      if (uint64_t(sector) < image.size() / 2048) std::memcpy(out, &image[sector * 2048], 2048);
    };
    fake.lastTrack = c.lastTrack;
    fake.firstControl = c.control;
    ScopedCD swap(&fake);
    EXPECT_EQ(IsDruxDisc(3), c.expected);
  }
}

TEST(IsDruxDisc, WithoutTheModuleNothingIsASamplerDisc) {
  ImageDrive drive(KelvoTest::OneVolumeDisc("VOLUME", {Entry("KICK", 'S')}));
  ASSERT_TRUE(IsDruxDisc(drive.Number()));
  ScopedCD none(nullptr);
  EXPECT_FALSE(IsDruxDisc(drive.Number()));
  EXPECT_EQ(FString(drive.Path("A/VOLUME/KICK.S").c_str()).Open("rb"), nullptr);
  FStat record;
  EXPECT_EQ(FString(drive.Path().c_str()).FindFirst(&record, 7, "*", false), nullptr);
}

TEST(ReadDruxLabel, Labels) {
  struct Case {
    const char* what;
    KelvoDisc::Name label;
    bool found;
    const char* expected;
  } cases[] = {
      {"plain", "MY DISC", true, "MY DISC"},
      {"twelve characters", "ABCDEFGHIJKL", true, "ABCDEFGHIJKL"},
      {"all spaces", KelvoDisc::Name(), true, ""},
      {"byte 41", KelvoDisc::Name::Raw({11, 12, 41, 10, 10, 10, 10, 10, 10, 10, 10, 10}), false,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDrive drive(LabelledDisc(c.label));
    char label[13];
    ASSERT_EQ(ReadDruxLabel(drive.Number(), label), c.found);
    if (c.found) {
      EXPECT_STREQ(label, c.expected);
    }

    char* shortName = nullptr;
    char* longName = nullptr;
    DriveType type = DRIVE_UNKNOWN;
    EXPECT_TRUE(ProbeDruxVolume(drive.Number(), &shortName, &longName, &type));
    EXPECT_EQ(type, DRIVE_CDROM);
    EXPECT_EQ(std::string(shortName), std::string("DRUX_") + drive.Letter());
    if (c.found) {
      ASSERT_NE(longName, nullptr);
      EXPECT_STREQ(longName, c.expected);
    } else {
      EXPECT_EQ(longName, nullptr);
    }
    std::free(shortName);
    std::free(longName);
  }
}

TEST(VDruxInfo, ReadsThePartitionRun) {
  KelvoDisc::Disc disc;
  disc.partitions.resize(3);
  disc.partitions[0].sizeBlocks = 100;
  disc.partitions[1].sizeBlocks = 50;
  disc.partitions[1].volumes.push_back(KelvoDisc::Volume("BEE VOL", {Entry("HAT", 'S')}, 4));
  disc.partitions[2].volumes.push_back(KelvoDisc::Volume("SEA", {Entry("RIDE", 'S')}, 0));
  ImageDrive drive(disc);
  TestRecord record(drive.Number());
  EXPECT_TRUE(record.IsDrux());
  EXPECT_TRUE(record.IsPresent());
  ASSERT_EQ(record.GetNumDruxPartitions(), 3);
  EXPECT_EQ(record.GetPartition(0)->startSector, 0);
  EXPECT_EQ(record.GetPartition(1)->startSector, 400);
  EXPECT_EQ(record.GetPartition(2)->startSector, 600);
  EXPECT_EQ(FieldText(record.GetPartition(1)->Volume(4).Name()), "BEE VOL");
  EXPECT_EQ(record.GetPartition(26), nullptr);
  EXPECT_EQ(record.GetPartition(-1), nullptr);
  EXPECT_NE(record.GetPartition(25), nullptr);

  TestRecord copy(record);
  EXPECT_EQ(copy.GetNumDruxPartitions(), 3);
  EXPECT_EQ(copy.GetPartition(2)->startSector, 600);
  EXPECT_EQ(FieldText(copy.GetPartition(2)->Volume(0).Name()), "SEA");
}

TEST(VDruxInfo, StopsAtTwentySixPartitions) {
  KelvoDisc::Disc disc;
  disc.partitions.resize(28);
  for (auto& partition : disc.partitions) partition.sizeBlocks = 4;
  ImageDrive drive(disc);
  TestRecord record(drive.Number());
  EXPECT_EQ(record.GetNumDruxPartitions(), 26);
  EXPECT_EQ(record.GetPartition(25)->startSector, 25 * 16);
}

TEST(VDruxInfo, GetVolEntries) {
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume(
      "MIXED",
      {Entry("SINE", 0xF3), Entry("ENDMARK", 0), Entry("ORGAN", 'P'), Entry("STALE", 'S', 0),
       Entry("DRUMKIT", 'd'), Entry("EXTRA", 'X'), Entry("ODD", 'Q'), Entry("LOW", 20)},
      0));
  a.volumes.push_back(KelvoDisc::Volume("TOP", {Entry("ONE", 's')}, 99));
  KelvoDisc::Volume idle("IDLE", {Entry("TWO", 'p')}, 50);
  idle.inUse = false;
  a.volumes.push_back(idle);
  KelvoDisc::Partition b;
  b.validWords = false;
  b.volumes.push_back(KelvoDisc::Volume("BROKEN", {Entry("THREE", 'S')}, 0));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  ImageDrive drive(disc);
  TestRecord record(drive.Number());

  struct Case {
    int partition;
    const char* volume;
    int max;
    std::vector<std::string> expected;  // name and type letter
  } cases[] = {
      {0, "MIXED", 10, {"SINE s", "ORGAN p", "DRUMKIT d", "EXTRA x"}},
      {0, "MIXED", 2, {"SINE s", "ORGAN p"}},
      {0, "MIXED", 1, {"SINE s"}},
      {0, "mixed", 0, {}},
      {0, "TOP", 10, {"ONE s"}},   // table entry 99
      {0, "IDLE", 10, {"TWO p"}},  // not in use
      {0, "NONE", 10, {}},
      {1, "BROKEN", 10, {}},  // header words wrong
      {2, "MIXED", 10, {}},
      {-1, "MIXED", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.volume) + " " + std::to_string(c.partition) + " max " +
                 std::to_string(c.max));
    std::vector<FSDruxEntry> entries(10);
    char volume[16];
    std::snprintf(volume, sizeof volume, "%s", c.volume);
    const int count = record.GetVolEntries(c.partition, volume, entries.data(), c.max);
    ASSERT_EQ(count, int(c.expected.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(FieldText(entries[i].Name()) + " " + char(entries[i].Type()), c.expected[i]);
    }
  }
  std::vector<FSDruxEntry> entries(4);
  char volume[] = "MIXED";
  ASSERT_EQ(record.GetVolEntries(0, volume, entries.data(), 4), 4);
  EXPECT_EQ(entries[0].Size(), 50u);
  EXPECT_EQ(entries[0].Validity(), 1);
}

TEST(VDruxInfo, TheRegistryKeepsASamplerRecord) {
  KelvoDisc::Disc disc = LabelledDisc("SAMPLES");
  ImageDrive drive(disc);
  const VInfo* info = FString(drive.Path().c_str()).GetVolumeInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsDrux());
  EXPECT_EQ(info->MediaType(), DRIVE_CDROM);
  EXPECT_EQ(std::string(info->ShortName()), std::string("DRUX_") + drive.Letter());
  EXPECT_STREQ(info->LongName(), "SAMPLES");
  // A host path on that drive finds the same record by its letter, in either case, though no
  // record is named by the letter alone.
  const std::string letter(1, drive.Letter());
  const std::string lower(1, static_cast<char>(drive.Letter() - 'A' + 'a'));
  for (const std::string& text :
       {letter + ":\\Samples\\", lower + ":\\", "/" + letter + "/x.wav"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FString(text.c_str()).GetVolumeInfo(), info);
  }
  EXPECT_EQ(FString(("/" + letter + letter + "/x.wav").c_str()).GetVolumeInfo(), nullptr);
}
