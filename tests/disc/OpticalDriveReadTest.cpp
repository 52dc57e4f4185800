// Optical drive reads with the drive played through the system-call table: every run of
// sectors is one READ(10) per transfer limit, with its time limit; a medium error, a timeout or
// a short transfer is a failed read; a device that takes no SCSI commands is read as a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "disc/SectorSource.h"
#include "platform/OpticalDriveRead.h"
#include "support/DiscImages.h"
#include "support/FakeOpticalDrive.h"
#include "support/SyscallPatch.h"

namespace {

using KelvoTest::SyscallPatch;

using KelvoTest::Answer;
using KelvoTest::BlockDeviceFstat;
using KelvoTest::FakeDrive;
using KelvoTest::Read10;

constexpr size_t kSector = 2048;
constexpr uint32_t kDiscSectors = 80;

class OpticalDriveReadTest : public ::testing::Test {
 protected:
  OpticalDriveReadTest() : bytes(KelvoTest::PatternBytes(kDiscSectors * kSector, 5)), image(bytes) {
    FakeDrive::Get() = FakeDrive();
    FakeDrive::Get().disc = bytes;
    FakeDrive::Get().sectors = kDiscSectors;
  }
  std::unique_ptr<Kelvo::SectorSource> OpenDrive() {
    return Kelvo::SectorSource::Open(Kelvo::Sys::Calls(), image.Path().c_str(), true);
  }
  bool Read(Kelvo::SectorSource& drive, uint64_t offset, size_t size) {
    got.assign(size, 0xEE);
    return drive.ReadBytes(offset, size, got.data());
  }
  bool GotDiscBytes(uint64_t offset) const {
    return std::equal(got.begin(), got.end(), bytes.begin() + long(offset));
  }

  std::vector<uint8_t> bytes;
  KelvoTest::DiscImageFile image;
  std::vector<uint8_t> got;
  SyscallPatch<&Kelvo::Sys::Table::ioctl> ioctlPatch{&FakeDrive::Ioctl};
  SyscallPatch<&Kelvo::Sys::Table::fstat> fstatPatch{&BlockDeviceFstat};
};

TEST(Read10Test, CommandBlockCarriesAddressAndLength) {
  struct Case {
    uint32_t lba;
    uint16_t blocks;
    uint8_t cdb[10];
  };
  const Case cases[] = {
      {0, 1, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {16, 4, {0x28, 0, 0, 0, 0, 16, 0, 0, 4, 0}},
      {0x12345678, 0xABCD, {0x28, 0, 0x12, 0x34, 0x56, 0x78, 0, 0xAB, 0xCD, 0}},
      {0xFFFFFFFF, 0xFFFF, {0x28, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lba);
    uint8_t cdb[10];
    std::memset(cdb, 0x55, sizeof cdb);
    Kelvo::BuildRead10(c.lba, c.blocks, cdb);
    EXPECT_EQ(std::vector<uint8_t>(cdb, cdb + 10), std::vector<uint8_t>(c.cdb, c.cdb + 10));
  }
}

TEST_F(OpticalDriveReadTest, EachRunIsOneCommandPerTransferLimit) {
  struct Case {
    const char* what;
    uint64_t offset;
    size_t size;
    int limitUnits;  // 512-byte units; 0: the drive does not say (32 sectors then)
    std::vector<Read10> commands;
  };
  const Case cases[] = {
      {"one sector", 5 * kSector, kSector, 64, {{5, 1}}},
      {"a run within the limit", 3 * kSector, 10 * kSector, 64, {{3, 10}}},
      {"a run split at the limit", 0, 40 * kSector, 64, {{0, 16}, {16, 16}, {32, 8}}},
      {"the limit unknown", 0, 70 * kSector, 0, {{0, 32}, {32, 32}, {64, 6}}},
      {"a limit smaller than a sector", 0, 40 * kSector, 2, {{0, 32}, {32, 8}}},
      {"bytes inside one sector", 5 * kSector + 10, 20, 64, {{5, 1}}},
      {"partial sectors at both ends", 100, 5000, 64, {{0, 3}}},
      {"a partial last sector", 0, kSector + 1, 64, {{0, 2}}},
      {"partial ends across the limit",
       1000,
       16 * kSector,
       16,
       {{0, 4}, {4, 4}, {8, 4}, {12, 4}, {16, 1}}},
      {"the last sector of the disc",
       (kDiscSectors - 1) * kSector + 7,
       kSector - 7,
       64,
       {{kDiscSectors - 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive::Get().limitUnits = c.limitUnits;
    FakeDrive::Get().commands.clear();
    const auto drive = OpenDrive();
    ASSERT_TRUE(drive);
    ASSERT_TRUE(Read(*drive, c.offset, c.size));
    EXPECT_TRUE(GotDiscBytes(c.offset));
    EXPECT_EQ(FakeDrive::Get().commands, c.commands);
  }
}

// A scratched disc or a drive that stops answering: the read fails, and the run's later
// commands are not sent.
TEST_F(OpticalDriveReadTest, FailedCommandsAreFailedReads) {
  struct Case {
    const char* what;
    Answer answer;
  };
  const Case cases[] = {
      {"medium error", Answer::kMediumError}, {"timed out", Answer::kTimeout},
      {"driver error", Answer::kDriverError}, {"short transfer", Answer::kShort},
      {"ioctl error", Answer::kIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDrive::Get().limitUnits = 64;  // 16 sectors a command
    FakeDrive::Get().answer = c.answer;
    FakeDrive::Get().failFrom = 2;
    FakeDrive::Get().commands.clear();
    const auto drive = OpenDrive();
    ASSERT_TRUE(drive);
    EXPECT_FALSE(Read(*drive, 0, 40 * kSector));
    EXPECT_EQ(FakeDrive::Get().commands.size(), 2u);
    // The next read fails the same way, quickly: the drive is not read as a file instead.
    FakeDrive::Get().failFrom = 1;
    EXPECT_FALSE(Read(*drive, 0, kSector));
  }
}

TEST_F(OpticalDriveReadTest, ADeviceThatTakesNoCommandsIsReadAsAFile) {
  FakeDrive::Get().answer = Answer::kRefused;
  const auto drive = OpenDrive();
  ASSERT_TRUE(drive);
  ASSERT_TRUE(Read(*drive, 100, 5000));
  EXPECT_TRUE(GotDiscBytes(100));
  // Asked once: later reads go straight to the file.
  FakeDrive::Get().answer = Answer::kGood;
  ASSERT_TRUE(Read(*drive, 3 * kSector, kSector));
  EXPECT_TRUE(GotDiscBytes(3 * kSector));
  EXPECT_TRUE(FakeDrive::Get().commands.empty());
}

// A block device without a CD-ROM interface (a loop device, a disc copied onto a stick)
// answers no CD-ROM request: it holds one data track of its whole size, and its plain reads are
// asked to go straight to the medium, past the kernel's cache.
struct PlainBlockDevice {
  static uint64_t& Size() {
    static uint64_t size = 0;
    return size;
  }
  static bool& DirectAsked() {
    static bool asked = false;
    return asked;
  }
  static int Ioctl(int, unsigned long request, void* argument) {
    if (request == BLKGETSIZE64) {
      *static_cast<uint64_t*>(argument) = Size();
      return 0;
    }
    errno = ENOTTY;
    return -1;
  }
  static int Fcntl(int fd, int command, int argument) {
    if (command == F_SETFL && (argument & O_DIRECT) != 0) DirectAsked() = true;
    return Kelvo::Sys::RealCalls().fcntl(fd, command, argument);
  }
};

TEST(PlainBlockDeviceTest, IsOneDataTrackOfItsSizeReadStraightFromTheMedium) {
  const std::vector<uint8_t> bytes = KelvoTest::PatternBytes(kDiscSectors * kSector + 100, 6);
  KelvoTest::DiscImageFile image(bytes);
  PlainBlockDevice::Size() = bytes.size();
  PlainBlockDevice::DirectAsked() = false;
  SyscallPatch<&Kelvo::Sys::Table::ioctl> ioctlPatch{&PlainBlockDevice::Ioctl};
  SyscallPatch<&Kelvo::Sys::Table::fstat> fstatPatch{&BlockDeviceFstat};
  SyscallPatch<&Kelvo::Sys::Table::fcntl> fcntlPatch{&PlainBlockDevice::Fcntl};
  auto drive = Kelvo::SectorSource::Open(Kelvo::Sys::Calls(), image.Path().c_str(), true);
  ASSERT_TRUE(drive);
  EXPECT_EQ(drive->SectorCount(), kDiscSectors);  // the partial sector at the end is none
  Kelvo::Toc toc;
  ASSERT_TRUE(drive->ReadToc(&toc));
  EXPECT_EQ(toc.lastTrack, 1);
  EXPECT_EQ(toc.tracks[0].adrControl, 0x14);
  EXPECT_EQ(toc.leadOutLba, kDiscSectors);
  std::vector<uint8_t> got(5000);
  ASSERT_TRUE(drive->ReadBytes(3000, got.size(), got.data()));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 3000));
  EXPECT_TRUE(PlainBlockDevice::DirectAsked());
  got.assign(300 * kSector, 0);  // more than one direct read carries
  ASSERT_TRUE(drive->ReadBytes(0, kDiscSectors * kSector, got.data()));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + kDiscSectors * kSector, bytes.begin()));
}

}  // namespace
