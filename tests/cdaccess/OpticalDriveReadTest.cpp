// Optical drive reads with the drive played through the system-call table: every run of
// sectors is one READ(10) per transfer limit, with its time limit; a medium error, a timeout or
// a short transfer is a failed read; a device that takes no SCSI commands is read as a file.
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/disc/OpticalDriveRead.h"
#include "platform/disc/SectorSource.h"
#include "support/DiscImages.h"
#include "support/SyscallPatch.h"

namespace {

using KelvoTest::SyscallPatch;

constexpr size_t kSector = 2048;
constexpr uint32_t kDiscSectors = 80;

// The READ(10) commands the drive was given.
struct Read10 {
  uint32_t lba;
  uint32_t blocks;
  bool operator==(const Read10& other) const { return lba == other.lba && blocks == other.blocks; }
};

std::ostream& operator<<(std::ostream& out, const Read10& read) {
  return out << "(" << read.lba << ", " << read.blocks << ")";
}

enum class Answer {
  kGood,
  kMediumError,  // check condition, sense key 3 (a scratch)
  kTimeout,      // the host adapter gave up on the drive
  kDriverError,
  kShort,    // part of the transfer missing
  kIoError,  // the ioctl itself fails
  kRefused,  // not a SCSI device
};

struct FakeDrive {
  static FakeDrive& Get() {
    static FakeDrive drive;
    return drive;
  }
  std::vector<uint8_t> disc;
  std::vector<Read10> commands;
  int limitUnits = 0;  // BLKSECTGET's answer in 512-byte units; 0: the request fails
  Answer answer = Answer::kGood;
  int failFrom = 1;  // the first command (counting from 1) given `answer`; earlier ones are good

  static int Ioctl(int, unsigned long request, void* argument) {
    FakeDrive& drive = Get();
    if (request == CDROMREADTOCHDR) {
      auto* header = static_cast<cdrom_tochdr*>(argument);
      header->cdth_trk0 = 1;
      header->cdth_trk1 = 1;
      return 0;
    }
    if (request == CDROMREADTOCENTRY) {
      auto* entry = static_cast<cdrom_tocentry*>(argument);
      entry->cdte_adr = 1;
      entry->cdte_ctrl = 4;
      entry->cdte_addr.lba = entry->cdte_track == CDROM_LEADOUT ? int(kDiscSectors) : 0;
      return 0;
    }
    if (request == BLKSECTGET) {
      if (drive.limitUnits == 0) {
        errno = ENOTTY;
        return -1;
      }
      *static_cast<unsigned short*>(argument) = (unsigned short)drive.limitUnits;
      return 0;
    }
    if (request == SG_IO) return drive.Command(static_cast<sg_io_hdr_t*>(argument));
    errno = ENOTTY;
    return -1;
  }

  int Command(sg_io_hdr_t* header) {
    if (answer == Answer::kRefused) {
      errno = ENOTTY;
      return -1;
    }
    EXPECT_EQ(header->interface_id, 'S');
    EXPECT_EQ(header->dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(header->timeout, Kelvo::kDriveCommandTimeoutMs);
    EXPECT_EQ(header->cmd_len, 10);
    const uint8_t* cdb = header->cmdp;
    EXPECT_EQ(cdb[0], 0x28);
    const uint32_t lba =
        uint32_t(cdb[2]) << 24 | uint32_t(cdb[3]) << 16 | uint32_t(cdb[4]) << 8 | cdb[5];
    const uint32_t blocks = uint32_t(cdb[7]) << 8 | cdb[8];
    commands.push_back({lba, blocks});
    EXPECT_EQ(header->dxfer_len, blocks * kSector);
    const bool failing = int(commands.size()) >= failFrom;
    if (failing && answer == Answer::kIoError) {
      errno = EIO;
      return -1;
    }
    // The pieces are filled with the sectors in order.
    const auto* pieces = static_cast<const sg_iovec_t*>(header->dxferp);
    size_t done = 0;
    for (int i = 0; i < header->iovec_count; ++i) {
      const size_t at = size_t(lba) * kSector + done;
      EXPECT_LE(at + pieces[i].iov_len, disc.size());
      std::memcpy(pieces[i].iov_base, disc.data() + at, pieces[i].iov_len);
      done += pieces[i].iov_len;
    }
    EXPECT_EQ(done, header->dxfer_len);
    header->info = SG_INFO_OK;
    if (!failing) return 0;
    switch (answer) {
      case Answer::kMediumError:
        header->info = SG_INFO_CHECK;
        header->status = 0x02;  // check condition
        header->masked_status = 0x01;
        if (header->mx_sb_len >= 3) header->sbp[2] = 0x03;  // medium error
        header->sb_len_wr = 3;
        break;
      case Answer::kTimeout:
        header->info = SG_INFO_CHECK;
        header->host_status = 0x03;  // timed out
        break;
      case Answer::kDriverError:
        header->info = SG_INFO_CHECK;
        header->driver_status = 0x08;
        break;
      case Answer::kShort:
        header->resid = int(kSector);
        break;
      default:
        break;
    }
    return 0;
  }
};

// Every file opened counts as a block device: the disc image stands for the drive's node.
int BlockDeviceFstat(int fd, struct stat* out) {
  const int result = Kelvo::Sys::RealCalls().fstat(fd, out);
  if (result == 0) out->st_mode = S_IFBLK | 0660;
  return result;
}

class OpticalDriveReadTest : public ::testing::Test {
 protected:
  OpticalDriveReadTest() : bytes(KelvoTest::PatternBytes(kDiscSectors * kSector, 5)), image(bytes) {
    FakeDrive::Get() = FakeDrive();
    FakeDrive::Get().disc = bytes;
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

}  // namespace
