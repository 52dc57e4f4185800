// Plain images and optical drives: sector n at byte n * 2048.
#include "platform/disc/LinearSource.h"

#include <cstring>

#include "platform/disc/OpticalDriveToc.h"

namespace Kelvo {

Toc SingleDataTrackToc(uint64_t sectors) {
  Toc toc;
  std::memset(&toc, 0, sizeof toc);
  toc.firstTrack = 1;
  toc.lastTrack = 1;
  toc.leadOutLba = uint32_t(sectors);
  toc.tracks[0] = TocTrack{1, 0x14, 0};
  return toc;
}

std::unique_ptr<SectorSource> LinearSource::OpenImage(const char* path) {
  DiscFile file = DiscFile::Open(path, false);
  uint64_t bytes = 0;
  if (!file.IsOpen() || !file.RegularFileSize(&bytes)) return nullptr;
  uint64_t sectors = bytes / kUserSectorSize;
  // A TOC address is 32-bit; nothing larger is a CD.
  if (sectors > UINT32_MAX) return nullptr;
  return std::make_unique<LinearSource>(std::move(file), sectors, SingleDataTrackToc(sectors),
                                        true);
}

std::unique_ptr<SectorSource> LinearSource::OpenDrive(const char* path) {
  DiscFile file = DiscFile::Open(path, true);
  Toc toc;
  if (!file.IsOpen() || !ReadOpticalDriveToc(file, &toc)) return nullptr;
  uint64_t sectors = toc.leadOutLba;
  return std::make_unique<LinearSource>(std::move(file), sectors, toc, false);
}

bool LinearSource::ReadSectors(uint64_t first, uint32_t count, void* out) {
  if (first > m_sectorCount || count > m_sectorCount - first) return false;
  return m_file.ReadAt(first * kUserSectorSize, size_t(count) * kUserSectorSize, out);
}

bool LinearSource::ReadBytes(uint64_t offset, size_t size, void* out) {
  const uint64_t total = m_sectorCount * kUserSectorSize;
  if (size > total || offset > total - size) return false;
  return m_file.ReadAt(offset, size, out);
}

void LinearSource::WillRead(const std::vector<DiscRange>& ranges) {
  if (!m_readAhead) return;
  std::vector<FileRange> wanted;
  for (const DiscRange& range : ShortRanges(ranges)) {
    wanted.push_back(FileRange{&m_file, range.offset, range.size});
  }
  WillNeedUnlessCached(wanted);
}

bool LinearSource::ReadToc(Toc* out) {
  *out = m_toc;
  return true;
}

}  // namespace Kelvo
