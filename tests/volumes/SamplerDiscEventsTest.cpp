// Sampler discs arriving in and leaving CD-ROM drives: the records the registry makes for
// them, their partitions, volume listings and labels, and the events the callbacks hear.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvo/FSDrux.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/DiscImages.h"
#include "support/ImageDrive.h"
#include "volumes/CacheWatch.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::DrainNotices;
using KelvoTest::EventLog;
using KelvoTest::ImageDrive;
using KelvoTest::RecordOf;
using KelvoTest::Registry;

// Partitions A (100 blocks), B (50 blocks) and C, the label "DRUM DISC".
KelvoDisc::Disc ThreePartitionDisc() {
  KelvoDisc::Disc disc;
  disc.label = KelvoDisc::Name("DRUM DISC");
  const char* volumes[] = {"KIT 1", "KIT 2", "LOOPS"};
  const uint32_t sizes[] = {100, 50, 0};
  for (int p = 0; p < 3; ++p) {
    KelvoDisc::Partition partition;
    partition.sizeBlocks = sizes[p];
    partition.volumes.push_back(KelvoDisc::Volume(
        volumes[p], {KelvoDisc::File("KICK", 'S', KelvoTest::PatternBytes(9000, p))}));
    disc.partitions.push_back(partition);
  }
  return disc;
}

std::string NameField(const char* field) { return std::string(field, strnlen(field, 12)); }

class SamplerDiscEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CDIL.m_cd == nullptr) GTEST_SKIP() << "the CD access module could not be loaded";
    DrainNotices();
  }
};

// The whole path from the host's drive table to the callbacks, in one dispatch.
TEST_F(SamplerDiscEventsTest, AnAddedDriveWithASamplerDiscRaisesNewVolumeThenNewMedia) {
  const auto image = KelvoTest::WriteDisc(ThreePartitionDisc());
  const KelvoDisc::Image layout = KelvoDisc::Build(ThreePartitionDisc());
  ImageDrive slot;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
  EventLog log;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 2);
  ASSERT_EQ(log.Codes(), (std::vector<int>{kEventNewVolume, kEventNewMedia}));
  for (const KelvoTest::Event& event : log.Events()) {
    SCOPED_TRACE(event.code);
    EXPECT_EQ(event.shortName, slot.DruxName());
    EXPECT_EQ(event.longName, std::string("DRUM DISC"));
    EXPECT_EQ(event.mediaType, DRIVE_CDROM);
  }
  VInfo* record = RecordOf(slot.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->IsDrux());
  EXPECT_TRUE(record->IsPresent());
  ASSERT_EQ(record->GetNumDruxPartitions(), 3);
  const char* volumes[] = {"KIT 1", "KIT 2", "LOOPS"};
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    const FSDruxPart* partition = record->GetPartition(p);
    ASSERT_NE(partition, nullptr);
    EXPECT_EQ(partition->startSector, static_cast<int32_t>(layout.partitionStarts[p]));
    EXPECT_EQ(NameField(partition->Volume(0).Name()), volumes[p]);
  }
  EXPECT_EQ(record->GetPartition(1)->startSector, 400);
  EXPECT_EQ(record->GetPartition(2)->startSector, 600);
  EXPECT_EQ(record->GetPartition(26), nullptr);

  log.Clear();
  ASSERT_TRUE(Host::EjectDisc(slot.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventRemoveMedia});
  EXPECT_EQ(log.Events()[0].shortName, slot.DruxName());
  EXPECT_EQ(RecordOf(slot.Letter()), record);
  EXPECT_TRUE(record->IsDrux());
  EXPECT_FALSE(record->IsPresent());
  EXPECT_EQ(record->ShortName(), slot.DruxName());
}

TEST_F(SamplerDiscEventsTest, ASamplerDiscInADriveWithABaseRecordGetsASamplerRecord) {
  const auto image = KelvoTest::WriteDisc(ThreePartitionDisc());
  ImageDrive slot;
  DrainNotices();
  const VInfo* before = RecordOf(slot.Letter());
  ASSERT_NE(before, nullptr);
  ASSERT_FALSE(before->IsDrux());
  EventLog log;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventNewMedia});
  EXPECT_EQ(log.Events()[0].shortName, slot.DruxName());
  const VInfo* after = RecordOf(slot.Letter());
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->IsDrux());
  EXPECT_STREQ(after->LongName(), "DRUM DISC");
  EXPECT_EQ(Registry().FindDrive(slot.DruxName().c_str()), after);
}

TEST_F(SamplerDiscEventsTest, TheNextDiscReplacesOrRereadsTheSamplerRecord) {
  KelvoDisc::Disc small = KelvoTest::OneVolumeDisc("PIANO", {KelvoDisc::File("C3", 'S', {1, 2})});
  small.label = KelvoDisc::Name("KEYS");
  const auto first = KelvoTest::WriteDisc(ThreePartitionDisc());
  const auto second = KelvoTest::WriteDisc(small);
  const auto data = std::make_unique<KelvoTest::DiscImageFile>(KelvoDisc::BuildIsoImage("DATA"));
  ImageDrive slot;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), first->Path().c_str()));
  DrainNotices();
  VInfo* record = RecordOf(slot.Letter());
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->GetNumDruxPartitions(), 3);

  // Another sampler disc: the same record reads the new partitions and label.
  EventLog log;
  ASSERT_TRUE(Host::EjectDisc(slot.Letter()));
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), second->Path().c_str()));
  DrainNotices();
  EXPECT_EQ(log.Codes(), (std::vector<int>{kEventRemoveMedia, kEventNewMedia}));
  EXPECT_EQ(log.Events()[1].longName, std::string("KEYS"));
  ASSERT_EQ(RecordOf(slot.Letter()), record);
  EXPECT_EQ(record->GetNumDruxPartitions(), 1);
  EXPECT_TRUE(record->IsPresent());

  // A data disc: a base record named by the letter takes its place.
  log.Clear();
  ASSERT_TRUE(Host::EjectDisc(slot.Letter()));
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), data->Path().c_str()));
  DrainNotices();
  ASSERT_EQ(log.Codes(), (std::vector<int>{kEventRemoveMedia, kEventNewMedia}));
  EXPECT_EQ(log.Events()[1].shortName, std::string(1, slot.Letter()));
  EXPECT_EQ(log.Events()[1].longName, std::string("DATA"));
  const VInfo* base = RecordOf(slot.Letter());
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(base->IsDrux());
  EXPECT_TRUE(base->IsPresent());
}

CacheWatch* g_watch = nullptr;
std::vector<size_t> g_clearedWhenHeard;

TEST_F(SamplerDiscEventsTest, EjectingASamplerDiscClearsTheCacheBeforeTheCallbacks) {
  const auto image = KelvoTest::WriteDisc(ThreePartitionDisc());
  ImageDrive slot;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
  DrainNotices();
  CDDrive* drive = CDIL.m_cd->GetDriveByIntIndex(slot.Number());
  ASSERT_NE(drive, nullptr);
  EXPECT_GT(drive->CachedBlocks(), 0u) << "reading the partitions fills the cache";
  CacheWatch watch;
  g_watch = &watch;
  g_clearedWhenHeard.clear();
  EventLog log;
  log.OnEvent(
      [](const KelvoTest::Event&) { g_clearedWhenHeard.push_back(g_watch->Cleared().size()); });
  ASSERT_TRUE(Host::EjectDisc(slot.Letter()));
  DrainNotices();
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventRemoveMedia});
  EXPECT_EQ(watch.Cleared(), std::vector<int>{slot.Number()});
  EXPECT_EQ(g_clearedWhenHeard, std::vector<size_t>{1});
  EXPECT_EQ(drive->CachedBlocks(), 0u);
  g_watch = nullptr;
}

TEST_F(SamplerDiscEventsTest, EjectingADataDiscLeavesTheCacheAlone) {
  KelvoTest::DiscImageFile image(KelvoDisc::BuildIsoImage("DATA"));
  ImageDrive slot;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image.Path().c_str()));
  DrainNotices();
  CacheWatch watch;
  EventLog log;
  ASSERT_TRUE(Host::EjectDisc(slot.Letter()));
  DrainNotices();
  EXPECT_EQ(log.Codes(), std::vector<int>{kEventRemoveMedia});
  EXPECT_TRUE(watch.Cleared().empty());
}

TEST_F(SamplerDiscEventsTest, TheLabelIsTheLongName) {
  struct Case {
    const char* what;
    std::optional<KelvoDisc::Name> label;
    const char* longName;  // null: none
  };
  std::array<uint8_t, 12> outside{};
  outside.fill(10);
  outside[3] = 41;
  const Case cases[] = {
      {"label", KelvoDisc::Name("DEMO DISC"), "DEMO DISC"},
      {"twelve spaces", KelvoDisc::Name(""), ""},
      {"a byte outside the alphabet", KelvoDisc::Name::Raw(outside), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KelvoDisc::Disc disc = ThreePartitionDisc();
    disc.label = c.label;
    const auto image = KelvoTest::WriteDisc(disc);
    ImageDrive slot;
    ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
    DrainNotices();
    const VInfo* record = RecordOf(slot.Letter());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsDrux());
    EXPECT_EQ(record->ShortName(), slot.DruxName());
    if (c.longName == nullptr) {
      EXPECT_EQ(record->LongName(), nullptr);
    } else {
      EXPECT_STREQ(record->LongName(), c.longName);
    }
    // A sampler record is present even without a label; the host has no space to report.
    EXPECT_TRUE(record->IsPresent());
    EXPECT_EQ(record->GetFreeHDSpace(), -1);
  }
}

TEST_F(SamplerDiscEventsTest, VolumeEntriesListSamplesAndProgramsOfTheNamedVolume) {
  KelvoDisc::File unopenable("OLD", 'S', {9, 9, 9}, 0);
  KelvoDisc::Disc disc = KelvoTest::OneVolumeDisc(
      "KIT 1", {KelvoDisc::File("KICK", 0xF3, KelvoTest::PatternBytes(3000, 1)),
                KelvoDisc::File("GAP", 0, {}), KelvoDisc::File("KIT 1", 'P', {1, 2, 3}), unopenable,
                KelvoDisc::File("SNARE", 's', KelvoTest::PatternBytes(700, 2))});
  const auto image = KelvoTest::WriteDisc(disc);
  ImageDrive slot;
  ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
  DrainNotices();
  VInfo* record = RecordOf(slot.Letter());
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->GetNumDruxPartitions(), 1);

  struct Case {
    int partition;
    const char* volume;
    int max;
    std::vector<std::pair<std::string, uint8_t>> listed;
  };
  const Case cases[] = {
      {0, "KIT 1", 10, {{"KICK", 's'}, {"KIT 1", 'p'}, {"SNARE", 's'}}},
      {0, "kit 1", 10, {{"KICK", 's'}, {"KIT 1", 'p'}, {"SNARE", 's'}}},
      {0, "KIT 1", 1, {{"KICK", 's'}}},
      {0, "KIT 1", 0, {}},
      {0, "KIT 2", 10, {}},
      {1, "KIT 1", 10, {}},
      {-1, "KIT 1", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.partition) + " " + c.volume + " max " + std::to_string(c.max));
    FSDruxEntry entries[10] = {};
    char volume[16];
    std::snprintf(volume, sizeof volume, "%s", c.volume);
    const int count = record->GetVolEntries(c.partition, volume, entries, c.max);
    ASSERT_EQ(count, static_cast<int>(c.listed.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(NameField(entries[i].Name()), c.listed[i].first);
      EXPECT_EQ(entries[i].Type(), c.listed[i].second);
    }
  }
}

}  // namespace
}  // namespace Kelvo
