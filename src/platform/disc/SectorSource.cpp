// The sector-source factory and the byte-range reading shared by sources.
#include "platform/disc/SectorSource.h"

#include <algorithm>
#include <cstring>

#include "platform/disc/ImageFormats.h"
#include "platform/disc/LinearSource.h"

namespace Kelvo {

std::unique_ptr<SectorSource> SectorSource::Open(const Sys::Table& calls, const char* path,
                                                 bool isDevice, Status* why) {
  Status ignored;
  if (why == nullptr) why = &ignored;
  if (!path || !*path) {
    *why = Status::Fail(StatusCode::kBadInput, 0, "no disc named");
    return nullptr;
  }
  if (isDevice) return LinearSource::OpenDrive(calls, path, why);
  return OpenImageFile(calls, path, why);
}

bool SectorSource::Covers(uint64_t offset, uint64_t size) const {
  uint64_t total = ByteSize();
  return size <= total && offset <= total - size;
}

bool SectorSource::ReadBytesBySectors(uint64_t offset, size_t size, void* out) {
  if (!Covers(offset, size)) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  uint8_t sector[kUserSectorSize];
  uint64_t lba = offset / kUserSectorSize;
  size_t within = size_t(offset % kUserSectorSize);
  if (within != 0 && size > 0) {
    size_t part = std::min(size, kUserSectorSize - within);
    if (!ReadSectors(lba, 1, sector)) return false;
    std::memcpy(to, sector + within, part);
    to += part;
    size -= part;
    ++lba;
  }
  // Whole sectors straight into the caller's buffer, in runs a 32-bit count can name.
  constexpr uint64_t kMaxRun = 1u << 20;
  while (size >= kUserSectorSize) {
    uint32_t run = uint32_t(std::min<uint64_t>(size / kUserSectorSize, kMaxRun));
    if (!ReadSectors(lba, run, to)) return false;
    to += size_t(run) * kUserSectorSize;
    size -= size_t(run) * kUserSectorSize;
    lba += run;
  }
  if (size > 0) {
    if (!ReadSectors(lba, 1, sector)) return false;
    std::memcpy(to, sector, size);
  }
  return true;
}

}  // namespace Kelvo
