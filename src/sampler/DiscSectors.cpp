// The disc's size and its raw sectors for rescue tools, through the CD access module: the
// table of contents for the size, and runs read past the drive's cache.
#include "kelvo/DiscSectors.h"

#include "sampler/DruxDisc.h"

namespace Kelvo {

namespace {

// The module's letter code, or -1 for a character that names no drive.
int DriveCode(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 'A';
  return letter >= 'A' && letter <= 'Z' ? letter : -1;
}

}  // namespace

int64_t DiscSectorCount(char letter) {
  const int drive = DriveCode(letter);
  uint8_t toc[kTocResponseBytes];
  if (drive < 0 || !DruxDisc(drive).ReadToc(toc)) return -1;
  // The lead-out follows the descriptors of tracks toc[2] .. toc[3]; its LBA is the size.
  if (toc[2] < 1 || toc[3] < toc[2] || toc[3] > 99) return -1;
  const uint8_t* leadOut = toc + 4 + 8 * size_t(toc[3] - toc[2] + 1);
  return int64_t(uint32_t(leadOut[4]) << 24 | uint32_t(leadOut[5]) << 16 |
                 uint32_t(leadOut[6]) << 8 | uint32_t(leadOut[7]));
}

bool ReadDiscSectors(char letter, uint32_t first, uint32_t count, void* out) {
  const int drive = DriveCode(letter);
  if (drive < 0 || count == 0) return false;
  return DruxDisc(drive).ReadRun(int64_t(first) * kDruxSectorSize, int64_t(count) * kDruxSectorSize,
                                 out);
}

}  // namespace Kelvo
