// Device-change notices through the listener: arrivals and removals of folder drives and
// CD-ROM drives become the registry's events; other broadcasts change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::Bit;
using KelvoTest::DrainNotices;
using KelvoTest::EventLog;
using KelvoTest::ImageDrive;
using KelvoTest::RecordOf;
using KelvoTest::Registry;
using KelvoTest::TempDrive;

constexpr unsigned kArrival = OS::kDbtDeviceArrival;
constexpr unsigned kRemoval = OS::kDbtDeviceRemoveComplete;
constexpr unsigned kVolume = OS::kDbtDevtypVolume;

std::string Letter(char letter) { return std::string(1, letter); }

class DeviceChangeTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainNotices(); }
};

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(DeviceChangeTest, AMountedFolderRaisesNewVolume) {
  EventLog log;
  TempDrive drive(DRIVE_RAMDISK, "Scratch");
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventNewVolume});
  const KelvoTest::Event& event = log.Events()[0];
  EXPECT_EQ(event.longName, std::string("Scratch"));
  EXPECT_EQ(event.shortName, Letter(drive.Letter()));
  EXPECT_EQ(event.mediaType, DRIVE_RAMDISK);
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->LongName(), "Scratch");
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(DeviceChangeTest, AnArrivalForAKnownFolderDriveKeepsItsRecord) {
  TempDrive drive(DRIVE_FIXED, "Kept");
  DrainNotices();
  const VInfo* before = RecordOf(drive.Letter());
  ASSERT_NE(before, nullptr);
  EventLog log;
  Host::PostDeviceChange(kArrival, kVolume, Bit(drive.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(log.Codes(), std::vector<int>{kEventNewMedia});
  EXPECT_EQ(RecordOf(drive.Letter()), before);
  EXPECT_EQ(log.Events()[0].longName, std::string("Kept"));
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives on letters of the test's choosing
TEST_F(DeviceChangeTest, OneArrivalForTwoDrivesMakesBothInDriveOrder) {
  // Two neighbouring letters, like E and F.
  char first = '\0';
  for (char letter = 'D'; letter < 'Z' && first == '\0'; ++letter) {
    if (KelvoTest::FreeLetter(letter) == letter &&
        KelvoTest::FreeLetter(letter + 1) == letter + 1) {
      first = letter;
    }
  }
  ASSERT_NE(first, '\0');
  const char second = first + 1;
  TempDrive low(first, DRIVE_FIXED, "Low");
  TempDrive high(second, DRIVE_FIXED, "High");
  DrainNotices();
  // Forget both, so that one broadcast naming both finds empty slots.
  Registry().RemoveVolume(first - 'A');
  Registry().RemoveVolume(second - 'A');
  ASSERT_EQ(RecordOf(first), nullptr);
  ASSERT_EQ(RecordOf(second), nullptr);

  EventLog log;
  Host::PostDeviceChange(kArrival, kVolume, Bit(first) | Bit(second));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(log.Codes(), (std::vector<int>{kEventNewVolume, kEventNewVolume}));
  EXPECT_EQ(log.Events()[0].shortName, Letter(first));
  EXPECT_EQ(log.Events()[1].shortName, Letter(second));
  EXPECT_NE(RecordOf(first), nullptr);
  EXPECT_NE(RecordOf(second), nullptr);
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(DeviceChangeTest, AnUnpluggedStickDropsItsRecordAfterTheCallbacks) {
  TempDrive stick(DRIVE_REMOVABLE, "Stick");
  DrainNotices();
  ASSERT_NE(RecordOf(stick.Letter()), nullptr);
  EventLog log;
  ASSERT_TRUE(Host::Unmount(stick.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventRemoveVolume});
  // The leaving record's data: a removable drive was never asked for its label.
  EXPECT_EQ(log.Events()[0].shortName, Letter(stick.Letter()));
  EXPECT_EQ(log.Events()[0].longName, std::nullopt);
  EXPECT_EQ(log.Events()[0].mediaType, DRIVE_REMOVABLE);
  EXPECT_EQ(RecordOf(stick.Letter()), nullptr);
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(DeviceChangeTest, ACDROMDriveKeepsItsRecordWhenItGoes) {
  ImageDrive slot;
  EventLog log;
  DrainNotices();
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventNewVolume});
  EXPECT_EQ(log.Events()[0].mediaType, DRIVE_CDROM);
  const VInfo* record = RecordOf(slot.Letter());
  ASSERT_NE(record, nullptr);
  log.Clear();
  ASSERT_TRUE(Host::Unmount(slot.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(log.Codes(), std::vector<int>{kEventRemoveMedia});
  EXPECT_EQ(RecordOf(slot.Letter()), record);
  EXPECT_FALSE(record->IsPresent());
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives on letters of the test's choosing
TEST_F(DeviceChangeTest, ARemovalForALetterWithoutRecordDoesNothing) {
  const char free = KelvoTest::FreeLetter('D');
  ASSERT_NE(free, '\0');
  EventLog log;
  Host::PostDeviceChange(kRemoval, kVolume, Bit(free));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(RecordOf(free), nullptr);
}
#endif  // _WIN32

TEST_F(DeviceChangeTest, OtherBroadcastsChangeNothing) {
  TempDrive drive;
  DrainNotices();
  const VInfo* before = RecordOf(drive.Letter());
  ASSERT_NE(before, nullptr);
  struct Case {
    const char* what;
    unsigned event;
    unsigned deviceType;
    uint32_t mask;
  };
  const Case cases[] = {
      {"query remove", 0x8001, kVolume, Bit(drive.Letter())},
      {"remove pending", 0x8003, kVolume, Bit(drive.Letter())},
      {"arrival of a port", kArrival, 3, Bit(drive.Letter())},
      {"removal of a device interface", kRemoval, 5, Bit(drive.Letter())},
      {"arrival of an OEM device", kArrival, 0, Bit(drive.Letter())},
      {"arrival beyond Z", kArrival, kVolume, 0xFC000000u},
      {"removal beyond Z", kRemoval, kVolume, 0xFC000000u},
      {"empty mask", kArrival, kVolume, 0},
  };
  EventLog log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host::PostDeviceChange(c.event, c.deviceType, c.mask);
    EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
    EXPECT_TRUE(log.Events().empty());
    EXPECT_EQ(RecordOf(drive.Letter()), before);
    for (int n = 26; n < 32; ++n) EXPECT_EQ(Registry().GetVolumeInfo(n), nullptr);
  }
}

TEST_F(DeviceChangeTest, MaskBitsBeyondZAreNeverLookedAt) {
  TempDrive drive;
  DrainNotices();
  EventLog log;
  Host::PostDeviceChange(kRemoval, kVolume, 0xFC000000u | Bit(drive.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  // Drive Z (bit 25) is not named, so only the folder drive goes.
  ASSERT_EQ(log.Codes(), std::vector<int>{kEventRemoveVolume});
  EXPECT_EQ(log.Events()[0].shortName, Letter(drive.Letter()));
}

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(DeviceChangeTest, NewVolumeReplacesARecordAlreadyThere) {
  TempDrive drive(DRIVE_FIXED, "Lib");
  DrainNotices();
  const int number = drive.Letter() - 'A';
  Registry().RemoveMedia(number);  // the old record now says its medium left
  const VInfo* old = RecordOf(drive.Letter());
  ASSERT_NE(old, nullptr);
  ASSERT_FALSE(old->IsPresent());
  EventLog log;
  Registry().NewVolume(number, DRIVE_ACCESS_DEFAULT);
  EXPECT_EQ(log.Codes(), std::vector<int>{kEventNewVolume});
  const VInfo* fresh = RecordOf(drive.Letter());
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsPresent());
  EXPECT_STREQ(fresh->LongName(), "Lib");
}
#endif  // _WIN32

TEST_F(DeviceChangeTest, EventsOnBadNumbersOrEmptySlotsDoNothing) {
  const char free = KelvoTest::FreeLetter('D');
  ASSERT_NE(free, '\0');
  EventLog log;
  for (int drive : {-1, 26, 1 << 20}) {
    SCOPED_TRACE(drive);
    Registry().RemoveMedia(drive);
    Registry().RemoveVolume(drive);
    Registry().NewMedia(drive);
    Registry().NewVolume(drive, DRIVE_ACCESS_DEFAULT);
  }
  Registry().RemoveMedia(free - 'A');
  Registry().RemoveVolume(free - 'A');
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(RecordOf(free), nullptr);
}

TEST_F(DeviceChangeTest, NewMediaOnAnEmptySlotMakesAFreshRecord) {
  const char free = KelvoTest::FreeLetter('D');
  ASSERT_NE(free, '\0');
  EventLog log;
  Registry().NewMedia(free - 'A');
  const VInfo* fresh = RecordOf(free);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->IsPresent());
  EXPECT_EQ(log.Codes(), std::vector<int>{kEventNewMedia});
  Registry().RemoveVolume(free - 'A');
  EXPECT_EQ(RecordOf(free), nullptr);
}

}  // namespace
}  // namespace Kelvo
