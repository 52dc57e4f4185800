// Optical drives in the drive table, with the kernel's CD-ROM interface and the clock played
// by patched system calls: a disc put in or taken out by hand is noticed at the next dispatch
// a second or more after the last question, and EjectDisc asks the drive to eject.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <sys/stat.h>

#include <string>

#include "TestReceiver.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::SyscallPatch;

constexpr char kLetter = 'P';

// What the pretended drive answers.
struct FakeDrive {
  static std::string& Path() {
    static std::string path;
    return path;
  }
  static int& Status() {
    static int status = CDS_NO_DISC;
    return status;
  }
  static int& Ejects() {
    static int ejects = 0;
    return ejects;
  }
  static int Stat(int dirfd, const char* path, struct stat* out, int flags) {
    const int result = Sys::RealCalls().fstatat(dirfd, path, out, flags);
    if (result == 0 && path == Path()) out->st_mode = S_IFBLK | 0660;
    return result;
  }
  // The drive's node, opened, is a block device too.
  static int StatOpen(int fd, struct stat* out) {
    const int result = Sys::RealCalls().fstat(fd, out);
    struct stat node;
    if (result == 0 && Sys::RealCalls().fstatat(AT_FDCWD, Path().c_str(), &node, 0) == 0 &&
        node.st_dev == out->st_dev && node.st_ino == out->st_ino) {
      out->st_mode = FakeDrive::Kind() | 0660;
    }
    return result;
  }
  // What the opened node says it is.
  static mode_t& Kind() {
    static mode_t kind = S_IFBLK;
    return kind;
  }
  // Every CD-ROM request, and the questions for the disc among them.
  static int& Requests() {
    static int requests = 0;
    return requests;
  }
  static int& Questions() {
    static int questions = 0;
    return questions;
  }
  static int64_t& Seconds() {
    static int64_t seconds = 0;
    return seconds;
  }
  static int Clock(clockid_t, struct timespec* out) {
    out->tv_sec = time_t(Seconds());
    out->tv_nsec = 0;
    return 0;
  }
  static int Ioctl(int, unsigned long request, void*) {
    ++Requests();
    if (request == CDROM_DRIVE_STATUS) {
      ++Questions();
      return Status();
    }
    if (request == CDROMEJECT) {
      ++Ejects();
      return 0;
    }
    errno = ENOTTY;
    return -1;
  }
};

class OpticalDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.WriteFile("sr9");
    FakeDrive::Path() = folder.Path("sr9");
    FakeDrive::Status() = CDS_NO_DISC;
    FakeDrive::Ejects() = 0;
    FakeDrive::Requests() = 0;
    FakeDrive::Kind() = S_IFBLK;
    FakeDrive::Seconds() += 10;  // whatever the tests before left, a question is due
  }
  DiscSlot Describe() {
    DiscSlot slot;
    EXPECT_TRUE(OS::DriveTableDiscSlots()->Describe(kLetter - 'A', &slot));
    return slot;
  }

  KelvoTest::TempDrive folder;
  KelvoTest::TestReceiver receiver;
  SyscallPatch<&Sys::Table::fstatat> statPatch{&FakeDrive::Stat};
  SyscallPatch<&Sys::Table::fstat> openStatPatch{&FakeDrive::StatOpen};
  SyscallPatch<&Sys::Table::ioctl> ioctlPatch{&FakeDrive::Ioctl};
  SyscallPatch<&Sys::Table::clock_gettime> clockPatch{&FakeDrive::Clock};
};

TEST_F(OpticalDriveTest, NoticesDiscsChangedByHand) {
  ASSERT_TRUE(Host::AddCDDrive(kLetter, FakeDrive::Path().c_str()));
  DiscSlot slot = Describe();
  EXPECT_TRUE(slot.isCDDrive);
  EXPECT_TRUE(slot.isDevice);
  EXPECT_FALSE(slot.hasDisc);
  EXPECT_EQ(slot.source, FakeDrive::Path());
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);  // the drive's arrival
  char label[64];
  EXPECT_FALSE(OS::GetVolumeInformationA("P:\\", label, sizeof label));  // no disc
  EXPECT_FALSE(Host::InsertDisc(kLetter, FakeDrive::Path().c_str()));    // the drive's own disc
  EXPECT_FALSE(Host::EjectDisc(kLetter));

  FakeDrive::Status() = CDS_DISC_OK;
  FakeDrive::Seconds() += 1;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(receiver.received.size(), 2u);
  EXPECT_EQ(receiver.received[1].event, OS::kDbtDeviceArrival);
  EXPECT_EQ(receiver.received[1].unitMask, 1u << (kLetter - 'A'));
  EXPECT_TRUE(Describe().hasDisc);
  EXPECT_NE(Describe().generation, slot.generation);
  FakeDrive::Seconds() += 1;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 0);  // no change, no notice

  FakeDrive::Status() = CDS_TRAY_OPEN;
  FakeDrive::Seconds() += 1;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(receiver.received.back().event, OS::kDbtDeviceRemoveComplete);
  EXPECT_FALSE(Describe().hasDisc);
  EXPECT_TRUE(Host::Unmount(kLetter));
}

// Each question opens the device, so a loop that dispatches often asks at most once a second.
TEST_F(OpticalDriveTest, DrivesAreAskedAtMostOnceASecond) {
  ASSERT_TRUE(Host::AddCDDrive(kLetter, FakeDrive::Path().c_str()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);  // the drive's arrival
  FakeDrive::Status() = CDS_DISC_OK;
  const int asked = FakeDrive::Questions();
  for (int n = 0; n < 5; ++n) EXPECT_EQ(Host::DispatchDeviceChanges(), 0);
  EXPECT_EQ(FakeDrive::Questions(), asked);  // within the second: not asked, not noticed
  EXPECT_FALSE(Describe().hasDisc);
  FakeDrive::Seconds() += 1;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(FakeDrive::Questions(), asked + 1);
  EXPECT_EQ(receiver.received.back().event, OS::kDbtDeviceArrival);
  EXPECT_TRUE(Describe().hasDisc);
  EXPECT_TRUE(Host::Unmount(kLetter));
}

TEST_F(OpticalDriveTest, EjectAsksTheDrive) {
  FakeDrive::Status() = CDS_DISC_OK;
  ASSERT_TRUE(Host::AddCDDrive(kLetter, FakeDrive::Path().c_str()));
  EXPECT_TRUE(Describe().hasDisc);
  const unsigned before = Describe().generation;
  ASSERT_TRUE(Host::EjectDisc(kLetter));
  EXPECT_EQ(FakeDrive::Ejects(), 1);
  EXPECT_FALSE(Describe().hasDisc);
  EXPECT_NE(Describe().generation, before);
  FakeDrive::Status() = CDS_TRAY_OPEN;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 2);  // arrival of the drive, removal of the disc
  EXPECT_EQ(receiver.received.back().event, OS::kDbtDeviceRemoveComplete);
  EXPECT_TRUE(Host::Unmount(kLetter));
}

// A drive whose node has been replaced by another kind of device is asked nothing: its disc
// counts as gone, and it is not told to eject.
TEST_F(OpticalDriveTest, ANodeNoLongerABlockDeviceIsAskedNothing) {
  FakeDrive::Status() = CDS_DISC_OK;
  ASSERT_TRUE(Host::AddCDDrive(kLetter, FakeDrive::Path().c_str()));
  EXPECT_TRUE(Describe().hasDisc);
  FakeDrive::Kind() = S_IFCHR;
  const int asked = FakeDrive::Requests();
  FakeDrive::Seconds() += 1;
  EXPECT_EQ(Host::DispatchDeviceChanges(), 2);  // the drive's arrival, its disc's removal
  EXPECT_FALSE(Describe().hasDisc);
  EXPECT_FALSE(Host::EjectDisc(kLetter));
  EXPECT_EQ(FakeDrive::Requests(), asked);
  EXPECT_EQ(FakeDrive::Ejects(), 0);
  EXPECT_TRUE(Host::Unmount(kLetter));
}

}  // namespace
}  // namespace Kelvo
