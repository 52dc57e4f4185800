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

// The start of track descriptor `index` (0 for the first track, one past the last for the
// lead-out) of the disc in `letter`; -1 when there is no readable table of contents.
int64_t TrackStart(char letter, int index) {
  const int drive = DriveCode(letter);
  uint8_t toc[kTocResponseBytes];
  if (drive < 0 || !DruxDisc(drive).ReadToc(toc)) return -1;
  // Descriptors of tracks toc[2] .. toc[3], then the lead-out's, 8 bytes each with the LBA last.
  if (toc[2] < 1 || toc[3] < toc[2] || toc[3] > 99) return -1;
  const int tracks = toc[3] - toc[2] + 1;
  const uint8_t* descriptor = toc + 4 + 8 * size_t(index < tracks ? index : tracks);
  return int64_t(uint32_t(descriptor[4]) << 24 | uint32_t(descriptor[5]) << 16 |
                 uint32_t(descriptor[6]) << 8 | uint32_t(descriptor[7]));
}

}  // namespace

int64_t DiscSectorCount(char letter) { return TrackStart(letter, 99); }

int64_t DiscDataSectorCount(char letter) { return TrackStart(letter, 1); }

bool ReadDiscSectors(char letter, uint32_t first, uint32_t count, void* out) {
  const int drive = DriveCode(letter);
  if (drive < 0 || count == 0) return false;
  return DruxDisc(drive).ReadRun(int64_t(first) * kDruxSectorSize, int64_t(count) * kDruxSectorSize,
                                 out);
}

}  // namespace Kelvo
