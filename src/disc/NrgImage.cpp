// Nero images: the footer, the chunk chain, and the track tables of disc-at-once (DAOI, DAOX)
// and track-at-once (ETNF, ETN2) images laid out as runs of the image file itself.
#include "disc/NrgImage.h"

#include <cerrno>

#include "disc/ByteFields.h"
#include "disc/TrackedSource.h"

namespace Kelvo {

namespace {

// Real chains are a few hundred bytes per track; 99 tracks stay far below this.
constexpr uint64_t kMaxChainBytes = 1 << 20;

// DAOI/DAOX: chunk size (4), catalog number (14), TOC type (2), first track (1), last track
// (1), then one record per track.
constexpr size_t kDaoHeaderBytes = 22;
// A DAO track record: ISRC (12), sector size (2), mode (1), 3 bytes kept, then the file
// offsets of index 0, index 1 and the track's end: 32-bit in DAOI, 64-bit in DAOX.
constexpr size_t kDaoSectorSizeAt = 12;
constexpr size_t kDaoModeAt = 14;
constexpr size_t kDaoOffsetsAt = 18;
// ETNF: offset, length, mode, start LBA, 4 kept (all 32-bit); ETN2: offset and length 64-bit.

struct Form {
  uint8_t mode;
  uint32_t stride;
  uint32_t dataOffset;
  RunKind kind;
};

constexpr Form kForms[] = {
    {0x00, 2048, 0, RunKind::Data},                              // mode 1
    {0x02, 2048, 0, RunKind::Data},                              // mode 2 form 1
    {0x03, kMode2SectorSize, kMode2DataOffset, RunKind::Data},   // mode 2
    {0x05, kRawSectorSize, kMode1RawDataOffset, RunKind::Data},  // mode 1, raw
    {0x06, kRawSectorSize, kMode2RawDataOffset, RunKind::Data},  // mode 2, raw
    {0x07, kRawSectorSize, 0, RunKind::Audio},                   // audio
    {0x0F, kRawSectorSize + kSubchannelSize, kMode1RawDataOffset, RunKind::Data},
    {0x10, kRawSectorSize + kSubchannelSize, 0, RunKind::Audio},
    {0x11, kRawSectorSize + kSubchannelSize, kMode2RawDataOffset, RunKind::Data},
};

const Form* FormOf(uint32_t mode) {
  for (const Form& form : kForms) {
    if (form.mode == mode) return &form;
  }
  return nullptr;
}

// A big-endian offset or length: 64-bit in the second version's chunks, else 32-bit. The
// callers checked that the record lies in its chunk.
uint64_t Wide(const ByteFields& chunk, size_t at, bool wide) {
  uint64_t value = 0;
  uint32_t narrow = 0;
  if (wide) {
    chunk.Be64(at, &value);
    return value;
  }
  chunk.Be32(at, &narrow);
  return narrow;
}

Status Corrupt(const char* why) { return Status::Fail(StatusCode::kCorrupt, 0, "nrg: %s", why); }

void AddTrack(DiscLayout* layout, uint64_t startLba, const Form& form) {
  const uint8_t number = uint8_t(layout->tracks.size() + 1);
  const uint8_t control = form.kind == RunKind::Audio ? 0x0 : 0x4;
  layout->tracks.push_back(TocTrack{number, uint8_t(0x10 | control), uint32_t(startLba)});
}

Status LayDao(const ByteFields& chunk, bool wide, DiscLayout* layout) {
  const size_t record = wide ? 42 : 30;
  uint32_t first = 0, last = 0;
  if (!chunk.U8(20, &first) || !chunk.U8(21, &last) || first == 0 || last < first || last > 99 ||
      chunk.Size() < kDaoHeaderBytes + (last - first + 1) * record) {
    return Corrupt("a DAO track table that does not fit its chunk");
  }
  for (uint32_t t = 0; t <= last - first; ++t) {
    const size_t at = kDaoHeaderBytes + t * record;
    const size_t width = wide ? 8 : 4;
    uint32_t sectorSize = 0, mode = 0;
    chunk.Be16(at + kDaoSectorSizeAt, &sectorSize);
    chunk.U8(at + kDaoModeAt, &mode);
    const uint64_t index0 = Wide(chunk, at + kDaoOffsetsAt, wide);
    const uint64_t index1 = Wide(chunk, at + kDaoOffsetsAt + width, wide);
    const uint64_t end = Wide(chunk, at + kDaoOffsetsAt + 2 * width, wide);
    const Form* form = FormOf(mode);
    if (form == nullptr || form->stride != sectorSize) return Corrupt("a track of unknown mode");
    // The first track's pregap lies before LBA 0; every later one belongs to the disc.
    const uint64_t begin = layout->runs.empty() ? index1 : index0;
    if (index0 > index1 || index1 > end || (end - begin) % form->stride != 0 ||
        (index1 - begin) % form->stride != 0) {
      return Corrupt("a track's offsets do not fall on its sectors in order");
    }
    const uint64_t start = layout->End() + (index1 - begin) / form->stride;
    if (start > UINT32_MAX) return Corrupt("the disc is too long for a CD");
    AddTrack(layout, start, *form);
    layout->runs.push_back(SectorRun{(end - begin) / form->stride, form->kind, 0, begin,
                                     form->stride, form->dataOffset});
  }
  return Status();
}

Status LayTao(const ByteFields& chunk, bool wide, DiscLayout* layout) {
  const size_t record = wide ? 32 : 20;
  if (chunk.Size() % record != 0 || chunk.Size() / record > 99) {
    return Corrupt("a track table that does not fit its chunk");
  }
  for (size_t at = 0; at < chunk.Size(); at += record) {
    const uint64_t offset = Wide(chunk, at, wide);
    const uint64_t length = Wide(chunk, at + (wide ? 8 : 4), wide);
    uint32_t mode = 0, start = 0;
    chunk.Be32(at + (wide ? 16 : 8), &mode);
    chunk.Be32(at + (wide ? 20 : 12), &start);
    const Form* form = FormOf(mode);
    if (form == nullptr) return Corrupt("a track of unknown mode");
    if (length % form->stride != 0) return Corrupt("a track's length is no whole sectors");
    if (start < layout->End()) return Corrupt("the track table goes backwards");
    layout->AppendEmpty(start - layout->End(), RunKind::Absent);
    AddTrack(layout, start, *form);
    layout->runs.push_back(
        SectorRun{length / form->stride, form->kind, 0, offset, form->stride, form->dataOffset});
  }
  return Status();
}

// Finds the chain through the footer and lays every track table in it.
Status Lay(const DiscFile& file, uint64_t size, DiscLayout* layout) {
  uint8_t tail[12] = {};
  if (size < sizeof tail || !file.ReadAt(size - sizeof tail, sizeof tail, tail)) {
    return Corrupt("no footer");
  }
  const ByteFields footer(tail, sizeof tail);
  uint64_t chain = 0, chainEnd = 0;
  if (footer.Equals(0, "NER5")) {
    chain = Wide(footer, 4, true);
    chainEnd = size - 12;
  } else if (footer.Equals(4, "NERO")) {
    chain = Wide(footer, 8, false);
    chainEnd = size - 8;
  } else {
    return Corrupt("no footer");
  }
  if (chain > chainEnd || chainEnd - chain > kMaxChainBytes) {
    return Corrupt("the chunk chain lies past the end of the image or is too large");
  }
  std::vector<uint8_t> bytes(size_t(chainEnd - chain));
  if (!bytes.empty() && !file.ReadAt(chain, bytes.size(), bytes.data())) {
    return Status::FromErrno(errno, "cannot read the nrg chunk chain");
  }
  const ByteFields chunks(bytes.data(), bytes.size());
  bool sawTracks = false;
  for (size_t at = 0;;) {
    uint32_t length = 0;
    if (!chunks.Be32(at + 4, &length)) return Corrupt("the chunk chain has no end");
    if (chunks.Equals(at, "END!")) break;
    if (!chunks.Has(at + 8, length)) return Corrupt("a chunk runs past the chain");
    const ByteFields chunk(chunks.At(at + 8), length);
    Status laid;
    if (chunks.Equals(at, "DAOI") || chunks.Equals(at, "DAOX")) {
      laid = LayDao(chunk, chunks.Equals(at, "DAOX"), layout);
      sawTracks = true;
    } else if (chunks.Equals(at, "ETNF") || chunks.Equals(at, "ETN2")) {
      laid = LayTao(chunk, chunks.Equals(at, "ETN2"), layout);
      sawTracks = true;
    }
    if (!laid.Ok()) return laid;
    at += 8 + size_t(length);
  }
  return sawTracks ? Status() : Corrupt("no track table");
}

}  // namespace

// By name as well: a .nrg that lost its footer is a damaged Nero image, not a plain one.
bool ProbeNrg(const ImageProbe& probe) {
  const ByteFields tail(probe.tail.data(), probe.tail.size());
  return probe.extension == "nrg" || (probe.tail.size() == kProbeTailBytes &&
                                      (tail.Equals(0, "NER5") || tail.Equals(4, "NERO")));
}

std::unique_ptr<SectorSource> OpenNrg(const Sys::Table& calls, const char* path, Status* why) {
  DiscLayout layout;
  layout.files.emplace_back();
  *why = OpenDataFile(calls, path, "the nrg image", &layout.files[0]);
  if (!why->Ok()) return nullptr;
  *why = Lay(layout.files[0].file, layout.files[0].size, &layout);
  if (!why->Ok()) return nullptr;
  return TrackedSource::Make(std::move(layout), why);
}

}  // namespace Kelvo
