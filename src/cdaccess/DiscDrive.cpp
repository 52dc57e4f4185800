// A drive of the CD access module: reopening on disc changes, cached reads, the TOC response.
#include "cdaccess/DiscDrive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Kelvo {

void DiscDrive::ClearCache() { m_cache.Clear(); }

bool DiscDrive::Reopen(const DiscSlots& slots, const Sys::Table& calls, unsigned generation) {
  Withdraw();
  m_calls = &calls;
  m_seen = true;
  m_generation = generation;
  DiscSlot slot;
  std::memset(&slot, 0, sizeof slot);
  if (!slots.Describe(m_number, &slot) || !slot.isCDDrive || !slot.hasDisc) return false;
  slot.source[sizeof slot.source - 1] = '\0';  // the table's text is not trusted to end
  m_source = SectorSource::Open(calls, slot.source, slot.isDevice);
  if (!m_source) return false;
  m_direct = m_source->Direct();
  if (!slot.isDevice) Watch(slot.source);
  return true;
}

void DiscDrive::Withdraw() {
  m_direct = DirectData{};
  m_source.reset();
  m_cache.Clear();
  m_watched = false;
  m_dataFiles.clear();
  m_dataIdentities.clear();
}

void DiscDrive::Watch(const char* path) {
  if (!DiscFile::IdentifyPath(*m_calls, path, &m_pathIdentity)) return;
  m_path = path;
  m_dataFiles = m_source->DataFiles();
  m_dataIdentities.resize(m_dataFiles.size());
  for (size_t i = 0; i < m_dataFiles.size(); ++i) {
    if (!m_dataFiles[i]->Identify(&m_dataIdentities[i])) return;
  }
  m_nextCheck = DiscFile::CoarseMilliseconds(*m_calls) + kCheckMilliseconds;
  m_readsUntilClock = kReadsPerClock;
  m_watched = true;
}

DiscDrive::Look DiscDrive::Compare() const {
  if (!m_watched) return Look::kSame;
  DiscFileIdentity now;
  if (!DiscFile::IdentifyPath(*m_calls, m_path.c_str(), &now)) {
    return errno == ENOENT || errno == ENOTDIR ? Look::kChanged : Look::kUnknown;
  }
  if (!(now == m_pathIdentity)) return Look::kChanged;
  for (size_t i = 0; i < m_dataFiles.size(); ++i) {
    if (!m_dataFiles[i]->Identify(&now)) return Look::kUnknown;
    if (!(now == m_dataIdentities[i])) return Look::kChanged;
  }
  return Look::kSame;
}

bool DiscDrive::StillTheSame() {
  const Look look = Compare();
  if (look == Look::kChanged) Withdraw();
  return look == Look::kSame && m_source != nullptr;
}

bool DiscDrive::CheckAt(uint64_t now) {
  m_nextCheck = now + kCheckMilliseconds;
  return StillTheSame();
}

bool DiscDrive::ReadCached(uint64_t offset, size_t size, void* out) {
  uint64_t total = m_source->ByteSize();
  if (size > total || offset > total - size) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  while (size > 0) {
    uint64_t block = offset / SectorCache::kBlockBytes;
    uint64_t blockStart = block * SectorCache::kBlockBytes;
    // The disc's last block may be partial.
    size_t length = size_t(std::min<uint64_t>(SectorCache::kBlockBytes, total - blockStart));
    const size_t within = size_t(offset - blockStart);
    const size_t part = std::min(size, length - within);
    // Only the sectors this read touches need to be read.
    const unsigned first = unsigned(within / SectorCache::kSectorBytes);
    const unsigned last = unsigned((within + part - 1) / SectorCache::kSectorBytes);
    const unsigned wanted = ((2u << last) - 1) & ~((1u << first) - 1);
    // What the cache lacks comes from the medium: a look at the image costs little then, and
    // one look serves the block's reads. (The source is dropped only once the cache is done.)
    bool looked = false;
    Look look = Look::kSame;
    const SectorCache::Held held =
        m_cache.Get(block, length, wanted, [&](size_t at, size_t bytes, uint8_t* into) {
          if (!looked) {
            looked = true;
            look = Compare();
          }
          return look == Look::kSame && m_source->ReadBytes(blockStart + at, bytes, into);
        });
    if (!held.bytes || (held.good & wanted) != wanted) {
      if (look == Look::kChanged) Withdraw();
      return false;
    }
    std::memcpy(to, held.bytes + within, part);
    to += part;
    offset += part;
    size -= part;
  }
  return true;
}

int DiscDrive::ReadGathered(uint64_t offset, size_t size, void* out) noexcept {
  const uint64_t sectorAt = m_direct.base + offset / kUserSectorSize * m_direct.stride;
  return m_gather.Read(*m_direct.file, sectorAt, m_direct.stride, m_direct.dataOffset,
                       size_t(offset % kUserSectorSize), size, static_cast<uint8_t*>(out));
}

void DiscDrive::WillRead(const std::vector<DiscRange>& ranges) {
  if (m_source) m_source->WillRead(ranges);
}

bool DiscDrive::ReadToc(uint8_t (&response)[kTocResponseBytes]) {
  Toc toc;
  if (!m_source || !m_source->ReadToc(&toc) || toc.firstTrack < 1 ||
      toc.lastTrack < toc.firstTrack || toc.lastTrack > 99) {
    return false;
  }
  auto putDescriptor = [&](size_t at, uint8_t adrControl, uint8_t number, uint32_t lba) {
    uint8_t* d = response + at;
    d[0] = 0;
    d[1] = adrControl;
    d[2] = number;
    d[3] = 0;
    d[4] = uint8_t(lba >> 24);
    d[5] = uint8_t(lba >> 16);
    d[6] = uint8_t(lba >> 8);
    d[7] = uint8_t(lba);
  };
  size_t count = size_t(toc.lastTrack - toc.firstTrack) + 1;
  size_t length = 2 + 8 * (count + 1);  // the length field counts the bytes after itself
  std::memset(response, 0, sizeof response);
  response[0] = uint8_t(length >> 8);
  response[1] = uint8_t(length);
  response[2] = toc.firstTrack;
  response[3] = toc.lastTrack;
  for (size_t i = 0; i < count; ++i) {
    const TocTrack& track = toc.tracks[i];
    putDescriptor(4 + 8 * i, track.adrControl, track.number, track.startLba);
  }
  // The lead-out carries the control of the last track.
  putDescriptor(4 + 8 * count, toc.tracks[count - 1].adrControl, 0xAA, toc.leadOutLba);
  return true;
}

}  // namespace Kelvo
