// An optical drive played through the system-call table: the kernel's CD-ROM requests (a
// table of contents of one data track), its transfer limit (BLKSECTGET) and SCSI READ(10)
// commands through SG_IO, served from a disc in memory, with the failures the test chooses.
// The disc's image file stands for the drive's node (BlockDeviceFstat makes it a block device).
#pragma once

#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "platform/OpticalDriveRead.h"
#include "platform/posix/Syscalls.h"

namespace KelvoTest {

constexpr size_t kFakeSector = 2048;

// The READ(10) commands the drive was given.
struct Read10 {
  uint32_t lba;
  uint32_t blocks;
  bool operator==(const Read10& other) const { return lba == other.lba && blocks == other.blocks; }
};

inline std::ostream& operator<<(std::ostream& out, const Read10& read) {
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
  uint32_t sectors = 0;  // the lead-out the table of contents gives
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
      entry->cdte_addr.lba = entry->cdte_track == CDROM_LEADOUT ? int(drive.sectors) : 0;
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
    EXPECT_EQ(header->dxfer_len, blocks * kFakeSector);
    const bool failing = int(commands.size()) >= failFrom;
    if (failing && answer == Answer::kIoError) {
      errno = EIO;
      return -1;
    }
    // The pieces are filled with the sectors in order.
    const auto* pieces = static_cast<const sg_iovec_t*>(header->dxferp);
    size_t done = 0;
    for (int i = 0; i < header->iovec_count; ++i) {
      const size_t at = size_t(lba) * kFakeSector + done;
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
        header->resid = int(kFakeSector);
        break;
      default:
        break;
    }
    return 0;
  }
};

// Every file opened counts as a block device: the disc image stands for the drive's node.
inline int BlockDeviceFstat(int fd, struct stat* out) {
  const int result = Kelvo::Sys::RealCalls().fstat(fd, out);
  if (result == 0) out->st_mode = S_IFBLK | 0660;
  return result;
}

}  // namespace KelvoTest
