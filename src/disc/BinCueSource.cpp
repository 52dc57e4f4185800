// BIN/CUE images: sector addresses mapped through the cue sheet's tracks onto its files.
#include "disc/BinCueSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disc/DataFileName.h"
#include "disc/ReadAhead.h"

namespace Kelvo {

namespace {

constexpr uint64_t kMaxCueSheetBytes = 64 * 1024;  // real sheets are a few hundred bytes
constexpr uint32_t kRawDataOffset = 16;            // sync (12) + header (4)

Status ReadCueSheet(const Sys::Table& calls, const char* cuePath, std::string* out) {
  const DiscFile file = DiscFile::Open(calls, cuePath);
  if (!file.IsOpen()) return Status::FromErrno(errno, "cannot open the cue sheet");
  uint64_t size = 0;
  if (!file.RegularFileSize(&size)) {
    return Status::Fail(StatusCode::kBadInput, 0, "the cue sheet is not a regular file");
  }
  if (size > kMaxCueSheetBytes) {
    return Status::Fail(StatusCode::kCorrupt, 0, "the cue sheet is larger than %llu bytes",
                        static_cast<unsigned long long>(kMaxCueSheetBytes));
  }
  out->assign(size_t(size), '\0');
  if (size != 0 && !file.ReadAt(0, size_t(size), &(*out)[0])) {
    return Status::FromErrno(errno, "cannot read the cue sheet");
  }
  return Status();
}

Status Corrupt(const std::string& why) {
  return Status::Fail(StatusCode::kCorrupt, 0, "%s", why.c_str());
}

}  // namespace

std::unique_ptr<SectorSource> BinCueSource::Open(const Sys::Table& calls, const char* cuePath,
                                                 Status* why) {
  std::string text;
  CueSheet sheet;
  *why = ReadCueSheet(calls, cuePath, &text);
  if (why->Ok()) *why = ParseCueSheet(text, &sheet);
  if (!why->Ok()) return nullptr;

  std::unique_ptr<BinCueSource> source(new BinCueSource());
  const std::string folder = FolderOf(cuePath);
  for (const std::string& name : sheet.files) {
    DiscFile file = DiscFile::Open(calls, (folder + name).c_str());
    uint64_t size = 0;
    if (!file.IsOpen()) {
      *why = Status::FromErrno(errno, ("cannot open track file " + name).c_str());
      return nullptr;
    }
    if (!file.RegularFileSize(&size)) {
      *why = Status::Fail(StatusCode::kBadInput, 0, "track file %s is not a regular file",
                          name.c_str());
      return nullptr;
    }
    source->m_files.push_back(std::move(file));
    source->m_fileSizes.push_back(size);
  }
  *why = source->Lay(sheet);
  if (!why->Ok()) return nullptr;
  return source;
}

// Places every track on the disc: the files follow one another, and inside a file each track
// runs from its first index to the next track's.
Status BinCueSource::Lay(const CueSheet& sheet) {
  uint64_t fileStartLba = 0;
  std::memset(&m_toc, 0, sizeof m_toc);
  m_toc.firstTrack = sheet.tracks.front().number;
  m_toc.lastTrack = sheet.tracks.back().number;
  for (size_t f = 0; f < sheet.files.size(); ++f) {
    std::vector<const CueTrack*> tracks;
    for (const CueTrack& track : sheet.tracks) {
      if (track.file == f) tracks.push_back(&track);
    }
    if (tracks.empty()) return Corrupt("FILE without tracks: " + sheet.files[f]);
    uint64_t byteBase = 0;
    uint64_t frames = 0;  // frames of the file laid so far
    for (size_t i = 0; i < tracks.size(); ++i) {
      const CueTrack& track = *tracks[i];
      uint32_t sectorSize = CueSectorSize(track.mode);
      uint64_t begin = i == 0 ? 0 : track.firstFrame;
      uint64_t count;
      if (i + 1 < tracks.size()) {
        count = tracks[i + 1]->firstFrame - begin;
      } else {
        if (byteBase > m_fileSizes[f]) return Corrupt(sheet.files[f] + " is too short");
        count = (m_fileSizes[f] - byteBase) / sectorSize;
      }
      if (track.startFrame - begin > count) {
        return Corrupt("track " + std::to_string(track.number) + " starts past its file");
      }
      m_segments.push_back(Segment{fileStartLba + begin, count, f, byteBase, sectorSize,
                                   track.mode != CueTrackMode::Audio});
      TocTrack& entry = m_toc.tracks[track.number - m_toc.firstTrack];
      entry.number = track.number;
      entry.adrControl = uint8_t(0x10 | track.control);  // ADR 1: position data
      entry.startLba = uint32_t(fileStartLba + track.startFrame);
      byteBase += count * sectorSize;
      frames = begin + count;
    }
    if (byteBase > m_fileSizes[f]) return Corrupt(sheet.files[f] + " is too short");
    fileStartLba += frames;
    if (fileStartLba > UINT32_MAX) return Corrupt("the disc is too long for a CD");
  }
  m_sectorCount = fileStartLba;
  m_toc.leadOutLba = uint32_t(fileStartLba);
  return Status();
}

const BinCueSource::Segment* BinCueSource::SegmentOf(uint64_t lba) const {
  auto after = std::upper_bound(m_segments.begin(), m_segments.end(), lba,
                                [](uint64_t at, const Segment& s) { return at < s.firstLba; });
  if (after == m_segments.begin()) return nullptr;
  const Segment& segment = *(after - 1);
  return lba - segment.firstLba < segment.count ? &segment : nullptr;
}

bool BinCueSource::ReadSectors(uint64_t first, uint32_t count, void* out) {
  if (first > m_sectorCount || count > m_sectorCount - first) return false;
  return ReadBytes(first * kUserSectorSize, size_t(count) * kUserSectorSize, out);
}

bool BinCueSource::ReadBytes(uint64_t offset, size_t size, void* out) {
  if (!Covers(offset, size)) return false;
  uint8_t* to = static_cast<uint8_t*>(out);
  while (size > 0) {
    const uint64_t lba = offset / kUserSectorSize;
    const size_t within = size_t(offset % kUserSectorSize);
    const Segment* segment = SegmentOf(lba);
    // Audio sectors carry no user data.
    if (!segment || !segment->data) return false;
    const uint64_t inSegment = lba - segment->firstLba;
    const uint64_t segmentLeft = (segment->count - inSegment) * kUserSectorSize - within;
    const size_t part = size_t(std::min<uint64_t>(size, segmentLeft));
    const DiscFile& file = m_files[segment->file];
    const uint64_t at = segment->byteBase + inSegment * segment->sectorSize;
    const bool read =
        segment->sectorSize == kUserSectorSize
            ? file.ReadAt(at + within, part, to)
            : m_payloads.Read(file, at, segment->sectorSize, kRawDataOffset, within, part, to);
    if (!read) return false;
    to += part;
    offset += part;
    size -= part;
  }
  return true;
}

// Advises the sectors that hold the ranges, segment by segment.
void BinCueSource::WillRead(const std::vector<DiscRange>& ranges) {
  std::vector<FileRange> wanted;
  for (const DiscRange& range : OnDisc(ranges)) {
    uint64_t lba = range.offset / kUserSectorSize;
    const uint64_t end = (range.offset + range.size - 1) / kUserSectorSize + 1;
    while (lba < end) {
      const Segment* segment = SegmentOf(lba);
      if (!segment) break;
      const uint64_t inSegment = lba - segment->firstLba;
      const uint64_t count = std::min(end - lba, segment->count - inSegment);
      if (segment->data) {
        wanted.push_back(FileRange{&m_files[segment->file],
                                   segment->byteBase + inSegment * segment->sectorSize,
                                   count * segment->sectorSize});
      }
      lba += count;
    }
  }
  WillNeedUnlessCached(wanted);
}

DirectData BinCueSource::Direct() const {
  const Segment& first = m_segments.front();  // Lay makes at least one, from LBA 0
  if (!first.data) return DirectData{nullptr, 0, kUserSectorSize, 0, 0};
  return DirectData{&m_files[first.file], first.byteBase, first.sectorSize,
                    first.sectorSize == kUserSectorSize ? 0 : kRawDataOffset,
                    first.count * kUserSectorSize};
}

bool BinCueSource::ReadToc(Toc* out) {
  *out = m_toc;
  return true;
}

}  // namespace Kelvo
