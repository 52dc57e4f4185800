// Sector addresses mapped through a descriptor's runs onto its data files.
#include "disc/TrackedSource.h"

#include <algorithm>
#include <cstring>

#include "disc/ReadAhead.h"

namespace Kelvo {

namespace {

constexpr uint32_t kMaxStride = PayloadGather::kMaxStride;

Status Corrupt(const char* why) { return Status::Fail(StatusCode::kCorrupt, 0, "%s", why); }

}  // namespace

uint64_t DiscLayout::End() const {
  uint64_t end = 0;
  for (const SectorRun& run : runs) end += run.count;
  return end;
}

// Only the count and the kind matter for such a run: Make checks file, stride and offsets for data
// and audio runs alone.
void DiscLayout::AppendEmpty(uint64_t count, RunKind kind) {
  if (count > 0) runs.push_back(SectorRun{count, kind, 0, 0, kUserSectorSize, 0});
}

// Gives each run its first LBA by summing the counts before it, and checks runs and tracks against
// the files and the disc's length. The read methods rely on these checks and do not repeat them.
std::unique_ptr<SectorSource> TrackedSource::Make(DiscLayout layout, Status* why) {
  std::unique_ptr<TrackedSource> source(new TrackedSource());
  uint64_t lba = 0;
  bool anyData = false;
  for (const SectorRun& run : layout.runs) {
    // Dropping empty runs keeps the first LBAs strictly ascending, which the binary search in
    // RunOf needs.
    if (run.count == 0) continue;
    // The total stays within 32 bits, so the lead-out cast below loses nothing.
    if (run.count > UINT32_MAX || lba > UINT32_MAX - run.count) {
      *why = Corrupt("the disc is too long for a CD");
      return nullptr;
    }
    if (run.kind == RunKind::Data || run.kind == RunKind::Audio) {
      // The lower bound on the stride comes before the subtraction, which would wrap for a smaller
      // one. A 2352-byte sector allows a `dataOffset` of up to 304.
      if (run.file >= layout.files.size() || run.stride < kUserSectorSize ||
          run.stride > kMaxStride || run.dataOffset > run.stride - kUserSectorSize) {
        *why = Corrupt("a track has a sector form no CD has");
        return nullptr;
      }
      // count <= 2^32 and stride < 2^12: the product stays far below 2^64.
      const uint64_t bytes = run.count * run.stride;
      const uint64_t size = layout.files[run.file].size;
      if (run.byteBase > size || bytes > size - run.byteBase) {
        *why = Corrupt("a track lies past the end of its data file");
        return nullptr;
      }
    }
    anyData = anyData || run.kind == RunKind::Data;
    source->m_runs.push_back(Placed{lba, run});
    lba += run.count;
  }
  if (!anyData) {
    *why = Corrupt("the image holds no data track");
    return nullptr;
  }
  // An empty table must be turned away before front() and back() are called on it.
  if (layout.tracks.empty() || layout.tracks.size() > 99) {
    *why = Corrupt("the image has no track table of 1 to 99 tracks");
    return nullptr;
  }
  Toc& toc = source->m_toc;
  std::memset(&toc, 0, sizeof toc);
  toc.firstTrack = layout.tracks.front().number;
  toc.lastTrack = layout.tracks.back().number;
  toc.leadOutLba = uint32_t(lba);
  for (size_t i = 0; i < layout.tracks.size(); ++i) {
    const TocTrack& track = layout.tracks[i];
    // The first number may be above 1; each later one must follow its predecessor by exactly one.
    const bool numbered = track.number >= 1 && track.number <= 99 &&
                          (i == 0 || track.number == layout.tracks[i - 1].number + 1);
    if (!numbered) {
      *why = Corrupt("the track numbers are not consecutive from 1 to 99");
      return nullptr;
    }
    if (track.startLba >= lba || (i > 0 && track.startLba <= layout.tracks[i - 1].startLba)) {
      *why = Corrupt("the track table goes backwards or past the end of the disc");
      return nullptr;
    }
    toc.tracks[i] = track;
  }
  // Moved only now, because the checks above read the file sizes from `layout`.
  source->m_files = std::move(layout.files);
  source->m_sectorCount = lba;
  return source;
}

// Steps back from the first run that starts after `lba`. With runs of 150 and 300 sectors at 0 and
// 150, LBA 150 finds the second; LBA 450 also steps back to it, but 450 - 150 is not below 300, so
// the result is null.
const TrackedSource::Placed* TrackedSource::RunOf(uint64_t lba) const {
  auto after = std::upper_bound(m_runs.begin(), m_runs.end(), lba,
                                [](uint64_t at, const Placed& p) { return at < p.firstLba; });
  if (after == m_runs.begin()) return nullptr;
  const Placed& placed = *(after - 1);
  return lba - placed.firstLba < placed.run.count ? &placed : nullptr;
}

// The caller must have cut `size` to what is left of the run, as nothing here checks it.
bool TrackedSource::ReadRun(const Placed& placed, uint64_t lba, size_t within, size_t size,
                            uint8_t* out) {
  const SectorRun& run = placed.run;
  if (run.kind == RunKind::Zero) {
    std::memset(out, 0, size);
    return true;
  }
  // Audio sectors carry no user data, and absent ones are not in the image.
  if (run.kind != RunKind::Data) return false;
  const DiscFile& file = m_files[run.file].file;
  const uint64_t at = run.byteBase + (lba - placed.firstLba) * run.stride;
  // With a stride of 2048, Make has let through only a `dataOffset` of 0, so the payloads are
  // contiguous and one plain read does.
  if (run.stride == kUserSectorSize) return file.ReadAt(at + within, size, out);
  return m_payloads.Read(file, at, run.stride, run.dataOffset, within, size, out);
}

bool TrackedSource::ReadSectors(uint64_t first, uint32_t count, void* out) {
  // Checked before the multiplication, which a huge `first` would overflow.
  if (first > m_sectorCount || count > m_sectorCount - first) return false;
  return ReadBytes(first * kUserSectorSize, size_t(count) * kUserSectorSize, out);
}

// Splits the read where one run ends and the next begins. On failure, parts already read stay in
// `out`.
bool TrackedSource::ReadBytes(uint64_t offset, size_t size, void* out) {
  if (!Covers(offset, size)) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  while (size > 0) {
    const uint64_t lba = offset / kUserSectorSize;
    const size_t within = size_t(offset % kUserSectorSize);
    const Placed* placed = RunOf(lba);
    if (placed == nullptr) return false;
    // From 100 bytes into the third sector of a 10-sector run, 8 * 2048 - 100 = 16284 bytes are
    // left.
    const uint64_t left = (placed->run.count - (lba - placed->firstLba)) * kUserSectorSize - within;
    const size_t part = size_t(std::min<uint64_t>(size, left));
    if (!ReadRun(*placed, lba, within, part, to)) return false;
    to += part;
    offset += part;
    size -= part;
  }
  return true;
}

// Advises the file bytes of the data sectors that hold the ranges, run by run.
void TrackedSource::WillRead(const std::vector<DiscRange>& ranges) {
  std::vector<FileRange> wanted;
  for (const DiscRange& range : OnDisc(ranges)) {
    uint64_t lba = range.offset / kUserSectorSize;
    // One past the last sector touched: offset 2000 and size 100 end at byte 2099, which gives 2,
    // so sectors 0 and 1. OnDisc leaves no empty range, so the - 1 cannot wrap.
    const uint64_t end = (range.offset + range.size - 1) / kUserSectorSize + 1;
    while (lba < end) {
      const Placed* placed = RunOf(lba);
      if (placed == nullptr) break;
      const uint64_t inRun = lba - placed->firstLba;
      const uint64_t count = std::min(end - lba, placed->run.count - inRun);
      // Other kinds add nothing to the advice, but `lba` still moves past them.
      if (placed->run.kind == RunKind::Data) {
        wanted.push_back(FileRange{&m_files[placed->run.file].file,
                                   placed->run.byteBase + inRun * placed->run.stride,
                                   count * placed->run.stride});
      }
      lba += count;
    }
  }
  WillNeedUnlessCached(wanted);
}

bool TrackedSource::ReadToc(Toc* out) {
  *out = m_toc;
  return true;
}

}  // namespace Kelvo
