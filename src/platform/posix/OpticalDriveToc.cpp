// Optical drive table of contents through CDROMREADTOCHDR / CDROMREADTOCENTRY; a block device
// that is no CD-ROM drive (a disc copied onto a USB stick, a loop device) holds one data track
// of its whole size.
#include "platform/OpticalDriveToc.h"

#include <errno.h>
#include <linux/cdrom.h>
#include <linux/fs.h>

#include <cstring>

#include "platform/posix/Syscalls.h"

namespace Kelvo {

namespace {

int Ioctl(const DiscFile& drive, unsigned long request, void* argument) {
  int result;
  do {
    result = drive.Calls().ioctl(drive.Fd(), request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

// One entry in LBA form; false when the drive fails or gives a negative address.
bool ReadEntry(const DiscFile& drive, uint8_t track, uint8_t* adrControl, uint32_t* lba) {
  struct cdrom_tocentry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.cdte_track = track;
  entry.cdte_format = CDROM_LBA;
  if (Ioctl(drive, CDROMREADTOCENTRY, &entry) != 0 || entry.cdte_addr.lba < 0) return false;
  *adrControl = uint8_t((entry.cdte_adr << 4) | (entry.cdte_ctrl & 0x0F));
  *lba = uint32_t(entry.cdte_addr.lba);
  return true;
}

// Errors by which a device says it has no CD-ROM interface at all, rather than no disc.
bool NotACDRom(int error) { return error == ENOTTY || error == EINVAL || error == ENOSYS; }

// The one data track of a block device without a CD-ROM interface: its size from the block
// layer, in whole sectors.
bool BlockDeviceToc(const DiscFile& drive, Toc* out) {
  uint64_t bytes = 0;
  if (Ioctl(drive, BLKGETSIZE64, &bytes) != 0) return false;
  const uint64_t sectors = bytes / kUserSectorSize;
  if (sectors == 0 || sectors > UINT32_MAX) return false;
  *out = SingleDataTrackToc(sectors);
  return true;
}

}  // namespace

bool ReadOpticalDriveToc(const DiscFile& drive, Toc* out) {
  struct cdrom_tochdr header;
  std::memset(&header, 0, sizeof header);
  if (Ioctl(drive, CDROMREADTOCHDR, &header) != 0) {
    return NotACDRom(errno) && BlockDeviceToc(drive, out);
  }
  if (header.cdth_trk0 < 1 || header.cdth_trk1 < header.cdth_trk0 || header.cdth_trk1 > 99) {
    return false;
  }
  std::memset(out, 0, sizeof *out);
  out->firstTrack = header.cdth_trk0;
  out->lastTrack = header.cdth_trk1;
  for (int number = header.cdth_trk0; number <= header.cdth_trk1; ++number) {
    TocTrack& track = out->tracks[number - header.cdth_trk0];
    track.number = uint8_t(number);
    if (!ReadEntry(drive, uint8_t(number), &track.adrControl, &track.startLba)) return false;
  }
  uint8_t leadOutControl = 0;
  return ReadEntry(drive, CDROM_LEADOUT, &leadOutControl, &out->leadOutLba);
}

}  // namespace Kelvo
