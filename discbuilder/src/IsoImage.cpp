// A plain data disc with an ISO 9660 primary volume descriptor, for volume-label tests.
#include <cstring>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kDescriptorSector = 16;

// ISO 9660 numbers are stored twice: little-endian, then big-endian.
void PutBoth32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = uint8_t(value >> (8 * i));
    at[7 - i] = uint8_t(value >> (8 * i));
  }
}

void PutBoth16(uint8_t* at, uint16_t value) {
  at[0] = at[3] = uint8_t(value);
  at[1] = at[2] = uint8_t(value >> 8);
}

void PutDescriptorHead(uint8_t* at, uint8_t type) {
  at[0] = type;
  std::memcpy(at + 1, "CD001", 5);
  at[6] = 1;  // version
}

}  // namespace

std::vector<uint8_t> BuildIsoImage(const std::string& volumeId, uint32_t sectors) {
  if (volumeId.size() > 32) throw std::invalid_argument("volume identifier longer than 32");
  if (sectors < kDescriptorSector + 2) throw std::invalid_argument("too few sectors for ISO 9660");
  std::vector<uint8_t> bytes(size_t(sectors) * kSectorSize, 0);
  uint8_t* pvd = bytes.data() + size_t(kDescriptorSector) * kSectorSize;
  PutDescriptorHead(pvd, 1);       // primary volume descriptor
  std::memset(pvd + 8, ' ', 32);   // system identifier
  std::memset(pvd + 40, ' ', 32);  // volume identifier
  std::memcpy(pvd + 40, volumeId.data(), volumeId.size());
  PutBoth32(pvd + 80, sectors);                 // volume space size
  PutBoth16(pvd + 120, 1);                      // volume set size
  PutBoth16(pvd + 124, 1);                      // volume sequence number
  PutBoth16(pvd + 128, uint16_t(kSectorSize));  // logical block size
  pvd[881] = 1;                                 // file structure version
  PutDescriptorHead(pvd + kSectorSize, 255);    // set terminator at sector 17
  return bytes;
}

}  // namespace KelvoDisc
