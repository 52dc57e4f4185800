// Reading the primary volume descriptor's identifier.
#include "disc/VolumeId.h"

#include <cstring>

namespace Kelvo {
namespace {

// Primary volume descriptor at sector 16 of a data disc.
constexpr uint64_t kDescriptorSector = 16;
constexpr size_t kDescriptorType = 0;     // 1: primary volume descriptor
constexpr size_t kStandardId = 1;         // "CD001"
constexpr size_t kDescriptorVersion = 6;  // 1
constexpr size_t kVolumeId = 40;          // 32 characters, padded with spaces
constexpr size_t kVolumeIdSize = 32;

}  // namespace

bool ReadVolumeId(SectorSource& disc, std::string* label) {
  unsigned char sector[kUserSectorSize];
  if (!disc.ReadSectors(kDescriptorSector, 1, sector) || sector[kDescriptorType] != 1 ||
      std::memcmp(sector + kStandardId, "CD001", 5) != 0 || sector[kDescriptorVersion] != 1) {
    return false;
  }
  size_t length = 0;
  while (length < kVolumeIdSize && sector[kVolumeId + length] != '\0') ++length;
  while (length > 0 && sector[kVolumeId + length - 1] == ' ') --length;
  label->assign(reinterpret_cast<const char*>(sector + kVolumeId), length);
  return true;
}

}  // namespace Kelvo
