// Reads of an optical drive's user data, bounded in time: on Linux every run of sectors is one
// SCSI READ(10) command (split where the drive's transfer limit says) with a time limit, so a
// scratched disc or a drive that stops answering gives a failed read, never a hang.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/DiscFile.h"

namespace Kelvo {

// How long one read command may take before it counts as failed.
constexpr unsigned kDriveCommandTimeoutMs = 20000;

// What reading a drive has learnt of it; one per opened drive, empty at first.
struct DriveReadState {
  uint32_t maxSectors = 0;       // sectors one command may carry; 0 until asked
  bool commandsRefused = false;  // the device takes no SCSI commands: plain reads instead
  int8_t plainDirect = -1;       // plain reads straight from the medium: -1 not tried yet
};

// Reads `size` bytes of user data from byte `offset` (sector n at byte n × 2048; the caller
// keeps the range on the disc). False on any failure: a read error, a sense error, a command
// that timed out. Where the device refuses the commands altogether the bytes are read as from
// a file, and `state` keeps that for the later reads.
bool ReadOpticalDrive(const DiscFile& drive, DriveReadState* state, uint64_t offset, size_t size,
                      void* out);

// The READ(10) command block for `blocks` 2048-byte blocks from `lba`: operation code 0x28, the
// address in bytes 2..5 and the length in bytes 7..8, both most significant byte first.
inline void BuildRead10(uint32_t lba, uint16_t blocks, uint8_t (&cdb)[10]) {
  cdb[0] = 0x28;
  cdb[1] = 0;
  cdb[2] = uint8_t(lba >> 24);
  cdb[3] = uint8_t(lba >> 16);
  cdb[4] = uint8_t(lba >> 8);
  cdb[5] = uint8_t(lba);
  cdb[6] = 0;
  cdb[7] = uint8_t(blocks >> 8);
  cdb[8] = uint8_t(blocks);
  cdb[9] = 0;
}

}  // namespace Kelvo
