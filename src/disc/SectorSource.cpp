// The sector-source factory and the range checks shared by sources.
#include "disc/SectorSource.h"

#include <algorithm>
#include <cstring>

#include "disc/ImageFormats.h"
#include "disc/LinearSource.h"

namespace Kelvo {

std::unique_ptr<SectorSource> SectorSource::Open(const Sys::Table& calls, const char* path,
                                                 bool isDevice, Status* why) {
  // Stands in when the caller passes no `why`, so that everything below may write its status
  // without a null test.
  Status ignored;
  if (why == nullptr) why = &ignored;
  if (!path || !*path) {
    *why = Status::Fail(StatusCode::kBadInput, 0, "no disc named");
    return nullptr;
  }
  if (isDevice) return LinearSource::OpenDrive(calls, path, why);
  return OpenImageFile(calls, path, why);
}

std::vector<const DiscFile*> SectorSource::DataFiles() const {
  const DiscFile* plain = PlainFile();
  return plain ? std::vector<const DiscFile*>{plain} : std::vector<const DiscFile*>();
}

DirectData SectorSource::Direct() const {
  const DiscFile* plain = PlainFile();
  return DirectData{plain, 0, kUserSectorSize, 0, plain ? ByteSize() : 0};
}

// Testing `size <= total` first keeps `total - size` from wrapping, and `offset + size` is never
// formed. An empty range at the very end passes.
bool SectorSource::Covers(uint64_t offset, uint64_t size) const {
  uint64_t total = ByteSize();
  return size <= total && offset <= total - size;
}

std::vector<DiscRange> SectorSource::OnDisc(const std::vector<DiscRange>& ranges) const {
  const uint64_t total = ByteSize();
  std::vector<DiscRange> wanted;
  for (const DiscRange& range : ranges) {
    // A range that passes starts before the end, so the cut size below is at least 1: with 4096
    // bytes on the disc, offset 3000 and size 5000 become 3000 and 1096.
    if (range.offset >= total || range.size == 0) continue;
    wanted.push_back(DiscRange{range.offset, std::min(range.size, total - range.offset)});
  }
  return wanted;
}

}  // namespace Kelvo
