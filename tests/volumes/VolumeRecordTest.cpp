// Volume records as the registry makes them for every kind of drive: names, media type,
// presence, free space, the base record's answers, copies and refreshes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#include <string>

#include "kelvo/FSDrux.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/ImageDrive.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::DrainNotices;
using KelvoTest::ImageDrive;
using KelvoTest::RecordOf;
using KelvoTest::TempDrive;

// A record the test owns (records are otherwise destroyed only by the registry): refreshed
// and re-targeted by hand, or copied from a registry record.
class OwnRecord : public VInfo {
 public:
  explicit OwnRecord(int drive) : VInfo(drive, DRIVE_ACCESS_DEFAULT) {}
  explicit OwnRecord(const VInfo& other) : VInfo(other) {}
  ~OwnRecord() override = default;
  using VInfo::GetInfos;
};

std::string Letter(char letter) { return std::string(1, letter); }

class VolumeRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainNotices(); }
};

#ifndef _WIN32  // POSIX only: folder drives of the library's own table, with types and labels
TEST_F(VolumeRecordTest, FolderDrivesOfEveryTypeAreNamedByTheirLetter) {
  struct Case {
    DriveType type;
    const char* label;
    bool labelRead;  // network and removable drives are never asked for one
  };
  const Case cases[] = {
      {DRIVE_FIXED, "Samples", true},    {DRIVE_FIXED, "", true},
      {DRIVE_RAMDISK, "Scratch", true},  {DRIVE_REMOTE, "Share", false},
      {DRIVE_REMOVABLE, "Stick", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " \"" + c.label + "\"");
    TempDrive drive(c.type, c.label);
    DrainNotices();
    const VInfo* record = RecordOf(drive.Letter());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->DriveNumber(), drive.Letter() - 'A');
    EXPECT_EQ(record->MediaType(), c.type);
    ASSERT_NE(record->ShortName(), nullptr);
    EXPECT_EQ(record->ShortName(), Letter(drive.Letter()));
    if (c.labelRead) {
      ASSERT_NE(record->LongName(), nullptr);
      EXPECT_STREQ(record->LongName(), c.label);
    } else {
      EXPECT_EQ(record->LongName(), nullptr);
    }
    EXPECT_TRUE(record->IsPresent());
    EXPECT_TRUE(record->OK());
    EXPECT_FALSE(record->IsCD());
    EXPECT_FALSE(record->IsDrux());
  }
}

TEST_F(VolumeRecordTest, AFolderDriveWhoseLabelCannotBeReadHasNoLongName) {
  TempDrive drive(DRIVE_FIXED, "Gone");
  ASSERT_EQ(rmdir(drive.Folder().c_str()), 0);
  DrainNotices();
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->LongName(), nullptr);
  EXPECT_EQ(record->ShortName(), Letter(drive.Letter()));
  EXPECT_TRUE(record->IsPresent());
}

#endif  // _WIN32

TEST_F(VolumeRecordTest, DriveAHasNoNames) {
  struct Case {
    const char* what;
    bool cdDrive;
  };
  const Case cases[] = {
#ifndef _WIN32  // POSIX only: a folder drive of the library's own table
      {"folder", false},
#endif
      {"empty CD-ROM drive", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (RecordOf('A') != nullptr) GTEST_SKIP() << "drive A: is in use on this host";
    std::unique_ptr<TempDrive> folder;
    if (c.cdDrive) {
      ASSERT_TRUE(Host::AddCDDrive('A'));
    } else {
      folder = std::make_unique<TempDrive>('A', DRIVE_FIXED, "Floppy");
      ASSERT_TRUE(folder->Letter() != '\0');
    }
    DrainNotices();
    const VInfo* record = RecordOf('A');
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->MediaType(), c.cdDrive ? DRIVE_CDROM : DRIVE_FIXED);
    EXPECT_EQ(record->ShortName(), nullptr);
    EXPECT_EQ(record->LongName(), nullptr);
    EXPECT_EQ(record->GetFreeHDSpace(), -1);
    EXPECT_EQ(record->IsPresent(), !c.cdDrive);
    // Without a short name no lookup by name finds it.
    EXPECT_EQ(KelvoTest::Registry().FindDrive("A"), nullptr);
    EXPECT_EQ(KelvoTest::Registry().FindDruxDrive('A'), record);
    if (c.cdDrive) {
      ASSERT_TRUE(Host::Unmount('A'));
      DrainNotices();
      KelvoTest::Registry().RescanDrives();
    }
  }
}

TEST_F(VolumeRecordTest, CDROMDrivesArePresentOnlyWithALabelledDisc) {
  struct Case {
    const char* what;
    const char* isoLabel;  // null: no disc
    const char* longName;
  };
  const Case cases[] = {
      {"no disc", nullptr, nullptr},
      {"data disc with an empty label", "", ""},
      {"data disc", "SAMPLES_1", "SAMPLES_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDrive slot;
    std::unique_ptr<KelvoTest::DiscImageFile> image;
    if (c.isoLabel != nullptr) {
      image = std::make_unique<KelvoTest::DiscImageFile>(KelvoDisc::BuildIsoImage(c.isoLabel));
      ASSERT_TRUE(Host::InsertDisc(slot.Letter(), image->Path().c_str()));
    }
    DrainNotices();
    const VInfo* record = RecordOf(slot.Letter());
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsCD());
    EXPECT_FALSE(record->IsDrux());
    EXPECT_TRUE(record->OK());
    EXPECT_EQ(record->ShortName(), Letter(slot.Letter()));
    if (c.longName == nullptr) {
      EXPECT_EQ(record->LongName(), nullptr);
      EXPECT_FALSE(record->IsPresent());
    } else {
      ASSERT_NE(record->LongName(), nullptr);
      EXPECT_STREQ(record->LongName(), c.longName);
      EXPECT_TRUE(record->IsPresent());
    }
  }
}

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
int FixedStatvfs(const char*, struct statvfs* out) {
  *out = {};
  out->f_bavail = 1234;
  out->f_frsize = 4096;
  return 0;
}

TEST_F(VolumeRecordTest, FreeSpaceIsWhatTheHostLeavesTheCaller) {
  TempDrive drive;
  DrainNotices();
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  {
    KelvoTest::SyscallPatch<&Sys::Table::statvfs> patch(&FixedStatvfs);
    EXPECT_EQ(record->GetFreeHDSpace(), int64_t{1234} * 4096);
  }
  {
    auto fault = KelvoTest::SyscallPatch<&Sys::Table::statvfs>::Fail(1, EIO);
    EXPECT_EQ(record->GetFreeHDSpace(), -1);
    EXPECT_TRUE(fault.Fired());
  }
}

#endif  // _WIN32

TEST_F(VolumeRecordTest, TheBaseRecordHasNoPartitionsOrVolumes) {
  TempDrive drive;
  DrainNotices();
  VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetNumDruxPartitions(), 0);
  for (int index : {0, 1, 25, -1}) EXPECT_EQ(record->GetPartition(index), nullptr);
  FSDruxEntry entries[2];
  entries[0].bytes[0] = 0x5A;
  char volume[] = "VOLUME";
  EXPECT_EQ(record->GetVolEntries(0, volume, entries, 2), 0);
  EXPECT_EQ(entries[0].bytes[0], 0x5A) << "nothing may be written";
  record->EjectCD();
  EXPECT_EQ(RecordOf(drive.Letter()), record);
  EXPECT_EQ(record->ShortName(), Letter(drive.Letter()));
}

#ifndef _WIN32  // POSIX only: folder drives of the library's own table, with types and labels
TEST_F(VolumeRecordTest, CopiesOwnTheirNames) {
  TempDrive other(DRIVE_RAMDISK, "Other");
  std::unique_ptr<OwnRecord> copy;
  std::unique_ptr<OwnRecord> assigned;
  {
    TempDrive drive(DRIVE_FIXED, "Library");
    DrainNotices();
    const VInfo* record = RecordOf(drive.Letter());
    const VInfo* otherRecord = RecordOf(other.Letter());
    ASSERT_NE(record, nullptr);
    ASSERT_NE(otherRecord, nullptr);
    copy = std::make_unique<OwnRecord>(*record);
    assigned = std::make_unique<OwnRecord>(*otherRecord);
    VInfo& target = *assigned;
    target = *record;
    target = *assigned;  // a self-assignment keeps the names
    EXPECT_NE(copy->LongName(), record->LongName()) << "a copy has texts of its own";
  }
  // The registry has destroyed the record the copies were made from.
  for (const VInfo* record : {copy.get(), assigned.get()}) {
    EXPECT_STREQ(record->LongName(), "Library");
    ASSERT_NE(record->ShortName(), nullptr);
    EXPECT_EQ(std::string(record->ShortName()).size(), 1u);
    EXPECT_EQ(record->MediaType(), DRIVE_FIXED);
    EXPECT_TRUE(record->IsPresent());
    EXPECT_EQ(record->ShortName()[0] - 'A', record->DriveNumber());
  }
}

TEST_F(VolumeRecordTest, RefreshingKeepsOrRetargetsTheRecord) {
  TempDrive first(DRIVE_FIXED, "First");
  TempDrive second(DRIVE_REMOTE, "Second");
  OwnRecord record(first.Letter() - 'A');
  record.GetInfos(-1);
  const std::string shortName = record.ShortName();
  EXPECT_STREQ(record.LongName(), "First");
  record.GetInfos(-1);
  EXPECT_EQ(record.ShortName(), shortName);
  EXPECT_STREQ(record.LongName(), "First");
  EXPECT_EQ(record.MediaType(), DRIVE_FIXED);
  EXPECT_TRUE(record.IsPresent());

  record.GetInfos(second.Letter() - 'A');
  EXPECT_EQ(record.DriveNumber(), second.Letter() - 'A');
  EXPECT_EQ(record.ShortName(), Letter(second.Letter()));
  EXPECT_EQ(record.LongName(), nullptr);
  EXPECT_EQ(record.MediaType(), DRIVE_REMOTE);
}
#endif  // _WIN32

}  // namespace
}  // namespace Kelvo
