// Alcohol descriptors: header, session blocks, track blocks with their extra and file-name
// blocks, laid out as runs of the data files they name.
#include "disc/MdsImage.h"

#include <algorithm>

#include "disc/ByteFields.h"
#include "disc/TrackedSource.h"

namespace Kelvo {

namespace {

constexpr uint64_t kMaxDescriptorBytes = 1 << 20;

// Header.
constexpr size_t kMediumTypeAt = 0x12;  // 0 CD-ROM, 1 CD-R, 2 CD-RW; DVDs from 0x10
constexpr size_t kSessionCountAt = 0x14;
constexpr size_t kSessionsAt = 0x50;  // offset of the first session block
// Session block, 24 bytes.
constexpr size_t kSessionBytes = 24;
constexpr size_t kBlockCountAt = 10;   // track blocks of the session, lead-in points included
constexpr size_t kTrackBlocksAt = 20;  // offset of its first track block
// Track block, 80 bytes.
constexpr size_t kTrackBytes = 80;
constexpr size_t kModeAt = 0;  // low nibble: 9 audio, A mode 1, B mode 2, C/D forms
constexpr size_t kAdrControlAt = 2;
constexpr size_t kPointAt = 4;   // track number, or 0xA0 and up for lead-in points
constexpr size_t kExtraAt = 12;  // offset of the extra block (pregap, length)
constexpr size_t kSectorSizeAt = 16;
constexpr size_t kStartLbaAt = 36;
constexpr size_t kStartOffsetAt = 40;  // 64-bit file offset of the track's first sector
constexpr size_t kFileCountAt = 48;
constexpr size_t kFileBlockAt = 52;
// Extra block: pregap (4), length in sectors (4). File-name block: name offset (4), format (1:
// 0 for 8-bit characters, 1 for UTF-16).
constexpr size_t kExtraLengthAt = 4;
constexpr size_t kNameFormatAt = 4;

constexpr size_t kMaxNameBytes = 1024;

Status Corrupt(const char* why) { return Status::Fail(StatusCode::kCorrupt, 0, "mds: %s", why); }

struct Track {
  uint8_t number;
  uint8_t adrControl;
  uint32_t startLba;
  uint64_t startOffset;
  uint64_t length;  // 0 when the descriptor does not say
  size_t file;
  uint32_t stride;
  uint32_t dataOffset;
  RunKind kind;
};

// Where the user data of a sector of `mode` and `size` bytes lies.
bool FormOf(uint32_t mode, uint32_t size, Track* track) {
  const bool raw = size == kRawSectorSize || size == kRawSectorSize + kSubchannelSize;
  track->stride = size;
  track->kind = RunKind::Data;
  switch (mode & 0xF) {
    case 0x9:
      track->kind = RunKind::Audio;
      track->dataOffset = 0;
      return raw;
    case 0xA:
      track->dataOffset = raw ? kMode1RawDataOffset : 0;
      return raw || size == kUserSectorSize;
    case 0xB:
    case 0xC:
      track->dataOffset = raw                        ? kMode2RawDataOffset
                          : size == kMode2SectorSize ? kMode2DataOffset
                                                     : 0;
      return raw || size == kMode2SectorSize || size == kUserSectorSize;
    case 0xD:  // form 2 sectors hold no 2048-byte user data
      track->kind = RunKind::Audio;
      track->dataOffset = 0;
      return raw || size == kMode2SectorSize;
    default:
      return false;
  }
}

class Parser {
 public:
  Parser(const Sys::Table& calls, const char* path, const std::string& bytes, DiscLayout* layout)
      : m_calls(calls),
        m_path(path),
        m_fields(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        m_layout(layout) {}

  Status Lay() {
    uint32_t medium = 0, sessions = 0, sessionsAt = 0;
    if (!m_fields.Equals(0, "MEDIA DESCRIPTOR") || !m_fields.Le16(kMediumTypeAt, &medium) ||
        !m_fields.Le16(kSessionCountAt, &sessions) || !m_fields.Le32(kSessionsAt, &sessionsAt)) {
      return Corrupt("no descriptor header");
    }
    if (medium > 2) return Corrupt("the image is not of a CD");
    if (sessions == 0 || sessions > 99) return Corrupt("no sessions, or too many");
    std::vector<Track> tracks;
    for (uint32_t s = 0; s < sessions; ++s) {
      const uint64_t at = uint64_t(sessionsAt) + uint64_t(s) * kSessionBytes;
      uint32_t blocks = 0, blocksAt = 0;
      if (!m_fields.Has(at, kSessionBytes)) return Corrupt("a session block past the end");
      m_fields.U8(at + kBlockCountAt, &blocks);
      m_fields.Le32(at + kTrackBlocksAt, &blocksAt);
      for (uint32_t b = 0; b < blocks; ++b) {
        const uint64_t blockAt = uint64_t(blocksAt) + uint64_t(b) * kTrackBytes;
        if (!m_fields.Has(blockAt, kTrackBytes)) return Corrupt("a track block past the end");
        uint32_t point = 0;
        m_fields.U8(blockAt + kPointAt, &point);
        if (point < 1 || point > 99) continue;
        // Checked before the track's data file is opened: a table repeating its tracks must
        // not open a file for each.
        if (tracks.size() >= 99) return Corrupt("more than 99 tracks");
        Track track{};
        const Status read = ReadTrack(size_t(blockAt), uint8_t(point), &track);
        if (!read.Ok()) return read;
        tracks.push_back(track);
      }
    }
    if (tracks.empty()) return Corrupt("no tracks");
    return Place(tracks);
  }

 private:
  Status ReadTrack(size_t at, uint8_t number, Track* track) {
    uint32_t mode = 0, adrControl = 0, extraAt = 0, size = 0, fileCount = 0, fileAt = 0;
    m_fields.U8(at + kModeAt, &mode);
    m_fields.U8(at + kAdrControlAt, &adrControl);
    m_fields.Le32(at + kExtraAt, &extraAt);
    m_fields.Le16(at + kSectorSizeAt, &size);
    m_fields.Le32(at + kStartLbaAt, &track->startLba);
    m_fields.Le64(at + kStartOffsetAt, &track->startOffset);
    m_fields.Le32(at + kFileCountAt, &fileCount);
    m_fields.Le32(at + kFileBlockAt, &fileAt);
    track->number = number;
    track->adrControl = uint8_t(adrControl);
    if (!FormOf(mode, size, track)) return Corrupt("a track of unknown mode or sector size");
    if (extraAt != 0) {
      uint32_t length = 0;
      if (!m_fields.Le32(uint64_t(extraAt) + kExtraLengthAt, &length)) {
        return Corrupt("an extra block past the end");
      }
      track->length = length;
    }
    if (fileCount < 1) return Corrupt("a track without a data file");
    return DataFileOf(fileAt, &track->file);
  }

  // The data file a file-name block names, opened once however many tracks share it.
  Status DataFileOf(uint64_t blockAt, size_t* out) {
    uint32_t nameAt = 0, format = 0;
    if (!m_fields.Le32(blockAt, &nameAt) || !m_fields.U8(blockAt + kNameFormatAt, &format)) {
      return Corrupt("a file-name block past the end");
    }
    std::string name;
    const size_t width = format == 1 ? 2 : 1;
    for (uint64_t at = nameAt;; at += width) {
      uint32_t c = 0;
      const bool read = width == 2 ? m_fields.Le16(at, &c) : m_fields.U8(at, &c);
      if (!read || name.size() > kMaxNameBytes) return Corrupt("a file name without its end");
      if (c == 0) break;
      if (c >= 0x80) return Corrupt("a file name outside ASCII");
      name += char(c);
    }
    std::string path;
    if (!name.empty() && name[0] == '*') {
      // "*.mdf": the descriptor's own name with that extension.
      path = WithoutExtension(m_path) + name.substr(1);
      if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
        return Corrupt("a data file outside the descriptor's folder");
      }
    } else {
      if (!SafeDataFileName(&name)) return Corrupt("a data file outside the descriptor's folder");
      path = FolderOf(m_path.c_str()) + name;
    }
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] == path) {
        *out = i;
        return Status();
      }
    }
    m_layout->files.emplace_back();
    const Status opened = OpenDataFile(m_calls, path, name, &m_layout->files.back());
    if (!opened.Ok()) return opened;
    m_names.push_back(path);
    *out = m_names.size() - 1;
    return Status();
  }

  // A track runs for its extra block's length, else to the next track's start, the last one
  // to the end of its file; what lies between two tracks is not in the image.
  Status Place(const std::vector<Track>& tracks) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      const Track& track = tracks[i];
      if (track.startLba < m_layout->End()) return Corrupt("the track table goes backwards");
      uint64_t length = track.length;
      if (length == 0 && i + 1 < tracks.size()) {
        if (tracks[i + 1].startLba < track.startLba) {
          return Corrupt("the track table goes backwards");
        }
        length = tracks[i + 1].startLba - track.startLba;
      } else if (length == 0) {
        const uint64_t size = m_layout->files[track.file].size;
        length = track.startOffset <= size ? (size - track.startOffset) / track.stride : 0;
      }
      m_layout->AppendEmpty(track.startLba - m_layout->End(), RunKind::Absent);
      m_layout->tracks.push_back(TocTrack{track.number, track.adrControl, track.startLba});
      m_layout->runs.push_back(SectorRun{length, track.kind, track.file, track.startOffset,
                                         track.stride, track.dataOffset});
    }
    return Status();
  }

  const Sys::Table& m_calls;
  const std::string m_path;
  const ByteFields m_fields;
  DiscLayout* m_layout;
  std::vector<std::string> m_names;  // paths of m_layout->files
};

}  // namespace

// By name as well: a cut .mds is a damaged descriptor, not a plain image.
bool ProbeMds(const ImageProbe& probe) {
  return probe.extension == "mds" ||
         ByteFields(probe.head.data(), probe.head.size()).Equals(0, "MEDIA DESCRIPTOR");
}

std::unique_ptr<SectorSource> OpenMds(const Sys::Table& calls, const char* path, Status* why) {
  std::string bytes;
  *why = ReadDescriptor(calls, path, kMaxDescriptorBytes, "the mds descriptor", &bytes);
  if (!why->Ok()) return nullptr;
  DiscLayout layout;
  *why = Parser(calls, path, bytes, &layout).Lay();
  if (!why->Ok()) return nullptr;
  return TrackedSource::Make(std::move(layout), why);
}

}  // namespace Kelvo
