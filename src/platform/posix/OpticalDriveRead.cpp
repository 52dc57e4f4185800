// Optical drive reads through SG_IO: READ(10) commands with a time limit, through the
// system-call table, with plain positioned reads straight from the medium where the device
// takes no SCSI commands.
#include "platform/OpticalDriveRead.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/DiscSectors.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace {

// When the drive does not say: 32 sectors, 64 KiB, which every drive takes.
constexpr uint32_t kDefaultMaxSectors = 32;
// A READ(10) carries a 16-bit block count.
constexpr uint32_t kRead10MaxBlocks = 0xFFFF;

// Sectors one command may carry: the block layer's limit (BLKSECTGET, in 512-byte units).
uint32_t MaxSectors(const DiscFile& drive) {
  unsigned short limit = 0;
  if (drive.Calls().ioctl(int(drive.Fd()), BLKSECTGET, &limit) != 0) return kDefaultMaxSectors;
  const uint32_t sectors = uint32_t(limit) * 512 / kUserSectorSize;
  return sectors == 0 ? kDefaultMaxSectors : std::min(sectors, kRead10MaxBlocks);
}

// Errors by which a device says it takes no SCSI commands, rather than that a read failed.
bool Refused(int error) {
  return error == ENOTTY || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EPERM || error == EACCES;
}

enum class Outcome { kDone, kFailed, kRefused };

// One READ(10) of `blocks` sectors from `lba` into the `count` pieces of `pieces`.
Outcome Command(const DiscFile& drive, uint32_t lba, uint32_t blocks, sg_iovec_t* pieces,
                int count) {
  uint8_t cdb[10];
  BuildRead10(lba, uint16_t(blocks), cdb);
  uint8_t sense[32];
  sg_io_hdr_t header;
  std::memset(&header, 0, sizeof header);
  header.interface_id = 'S';
  header.dxfer_direction = SG_DXFER_FROM_DEV;
  header.cmd_len = sizeof cdb;
  header.mx_sb_len = sizeof sense;
  header.iovec_count = (unsigned short)count;
  header.dxfer_len = blocks * unsigned(kUserSectorSize);
  header.dxferp = pieces;
  header.cmdp = cdb;
  header.sbp = sense;
  header.timeout = kDriveCommandTimeoutMs;
  int result;
  do {
    result = drive.Calls().ioctl(int(drive.Fd()), SG_IO, &header);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return Refused(errno) ? Outcome::kRefused : Outcome::kFailed;
  // A check condition (a medium error on a scratch), a timeout or a short transfer all fail.
  const bool ok = (header.info & SG_INFO_OK_MASK) == SG_INFO_OK && header.status == 0 &&
                  header.host_status == 0 && header.driver_status == 0 && header.resid == 0;
  if (!ok) errno = EIO;
  return ok ? Outcome::kDone : Outcome::kFailed;
}

// Where the sectors of a read of bytes [offset, offset + size) go: whole sectors straight into
// the caller's buffer, a partial first sector into `head`, a partial last one into `tail`.
struct Layout {
  uint64_t offset;
  size_t size;
  uint8_t* out;
  uint64_t firstSector;
  uint64_t lastSector;
  bool headPartial;
  bool tailPartial;  // only when the last sector is not the first
  uint8_t head[kUserSectorSize];
  uint8_t tail[kUserSectorSize];

  Layout(uint64_t at, size_t length, void* into)
      : offset(at),
        size(length),
        out(static_cast<uint8_t*>(into)),
        firstSector(at / kUserSectorSize),
        lastSector((at + length - 1) / kUserSectorSize) {
    const bool endPartial = (at + length) % kUserSectorSize != 0;
    headPartial = at % kUserSectorSize != 0 || (firstSector == lastSector && endPartial);
    tailPartial = endPartial && lastSector != firstSector;
  }

  // The pieces for sectors [first, first + count); answers how many (1 to 3).
  int Pieces(uint64_t first, uint32_t count, sg_iovec_t (&pieces)[3]) {
    int used = 0;
    uint64_t sector = first;
    const uint64_t stop = first + count;
    if (sector == firstSector && headPartial) {
      pieces[used++] = sg_iovec_t{head, kUserSectorSize};
      ++sector;
    }
    const uint64_t wholeEnd = tailPartial && stop > lastSector ? lastSector : stop;
    if (sector < wholeEnd) {
      pieces[used++] = sg_iovec_t{out + (sector * kUserSectorSize - offset),
                                  size_t(wholeEnd - sector) * kUserSectorSize};
      sector = wholeEnd;
    }
    if (sector < stop) pieces[used++] = sg_iovec_t{tail, kUserSectorSize};
    return used;
  }

  // Copies the wanted bytes of the partial sectors into place.
  void Finish() {
    const size_t within = size_t(offset % kUserSectorSize);
    if (headPartial) std::memcpy(out, head + within, std::min(size, kUserSectorSize - within));
    if (tailPartial) {
      const size_t bytes = size_t((offset + size) % kUserSectorSize);
      std::memcpy(out + size - bytes, tail, bytes);
    }
  }
};

// Sectors one direct read carries: 128 KiB.
constexpr size_t kDirectSectors = 64;
// Direct reads want their buffer aligned to the device's block size, at most a page.
constexpr size_t kDirectAlignment = 4096;

// Asks for direct reads on the descriptor (O_DIRECT); false where the device will not.
bool StartDirect(const DiscFile& drive) {
  const int flags = drive.Calls().fcntl(int(drive.Fd()), F_GETFL, 0);
  return flags >= 0 && drive.Calls().fcntl(int(drive.Fd()), F_SETFL, flags | O_DIRECT) == 0;
}

void StopDirect(const DiscFile& drive) {
  const int flags = drive.Calls().fcntl(int(drive.Fd()), F_GETFL, 0);
  if (flags >= 0) drive.Calls().fcntl(int(drive.Fd()), F_SETFL, flags & ~O_DIRECT);
}

// Plain reads of a device that takes no commands, straight from the medium: through the
// kernel's cache a bad sector would fail every sector sharing its page, and a sector read
// once would never be asked of the medium again. Whole sectors go through an aligned buffer.
// Where the device takes no direct reads, or its blocks are larger than a sector (EINVAL),
// the reads go through the cache.
bool ReadPlain(const DiscFile& drive, DriveReadState* state, uint64_t offset, size_t size,
               void* out) {
  if (state->plainDirect < 0) state->plainDirect = StartDirect(drive) ? 1 : 0;
  if (state->plainDirect == 0) return drive.ReadAt(offset, size, out);
  struct AlignedFree {
    void operator()(uint8_t* p) const { operator delete[](p, std::align_val_t(kDirectAlignment)); }
  };
  const size_t pieceBytes = kDirectSectors * kUserSectorSize;
  std::unique_ptr<uint8_t[], AlignedFree> piece(static_cast<uint8_t*>(operator new[](
      pieceBytes, std::align_val_t(kDirectAlignment), std::nothrow)));
  if (!piece) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  const uint64_t end = offset + size;
  for (uint64_t at = offset - offset % kUserSectorSize; at < end; at += pieceBytes) {
    const uint64_t pieceEnd = (std::min<uint64_t>(at + pieceBytes, end) + kUserSectorSize - 1) /
                              kUserSectorSize * kUserSectorSize;
    if (!drive.ReadAt(at, size_t(pieceEnd - at), piece.get())) {
      if (errno != EINVAL) return false;
      StopDirect(drive);
      state->plainDirect = 0;
      return drive.ReadAt(offset, size, out);
    }
    const uint64_t from = std::max(at, offset);
    const uint64_t until = std::min(pieceEnd, end);
    std::memcpy(to + (from - offset), piece.get() + (from - at), size_t(until - from));
  }
  return true;
}

}  // namespace

bool ReadOpticalDrive(const DiscFile& drive, DriveReadState* state, uint64_t offset, size_t size,
                      void* out) {
  if (size == 0) return true;
  if (state->commandsRefused) return ReadPlain(drive, state, offset, size, out);
  if (state->maxSectors == 0) state->maxSectors = MaxSectors(drive);
  Layout layout(offset, size, out);
  // A READ(10) address is 32-bit; no CD reaches past it.
  if (layout.lastSector > UINT32_MAX) return false;
  for (uint64_t first = layout.firstSector; first <= layout.lastSector;) {
    const uint32_t count =
        uint32_t(std::min<uint64_t>(state->maxSectors, layout.lastSector - first + 1));
    sg_iovec_t pieces[3];
    const int used = layout.Pieces(first, count, pieces);
    const Outcome outcome = Command(drive, uint32_t(first), count, pieces, used);
    if (outcome == Outcome::kRefused) {
      // A device that takes no commands (not a SCSI one) is read as a file from now on.
      state->commandsRefused = true;
      return ReadPlain(drive, state, offset, size, out);
    }
    if (outcome == Outcome::kFailed) return false;
    first += count;
  }
  layout.Finish();
  return true;
}

}  // namespace Kelvo
