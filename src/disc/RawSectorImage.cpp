// Raw-sector ISO images: the sector form told by the first sectors, then one data track.
#include "disc/RawSectorImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disc/TrackedSource.h"

namespace Kelvo {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr size_t kModeAt = 15;  // header byte 3 of a raw sector
constexpr uint8_t kSubmodeData = 0x08;
constexpr uint8_t kSubmodeForm2 = 0x20;

// The sectors one looks at: the first two, so a plain image that happens to start with the
// sync pattern is not taken for a raw one.
constexpr size_t kSectorsLookedAt = 2;

bool RawSectorAt(const uint8_t* sector) {
  return std::memcmp(sector, kSync, sizeof kSync) == 0 &&
         (sector[kModeAt] == 1 || sector[kModeAt] == 2);
}

// A mode 2 form 1 subheader: file, channel, submode, coding, written twice.
bool Form1SubheaderAt(const uint8_t* sector) {
  return std::memcmp(sector, sector + 4, 4) == 0 && (sector[2] & kSubmodeData) != 0 &&
         (sector[2] & kSubmodeForm2) == 0;
}

// The form of the image's sectors told by `head`: their size and where user data lies.
bool FormOf(const std::vector<uint8_t>& head, uint64_t size, uint32_t* stride,
            uint32_t* dataOffset) {
  if (head.size() >= kSectorsLookedAt * kRawSectorSize && RawSectorAt(head.data()) &&
      RawSectorAt(head.data() + kRawSectorSize)) {
    *stride = kRawSectorSize;
    *dataOffset = head[kModeAt] == 1 ? kMode1RawDataOffset : kMode2RawDataOffset;
    return true;
  }
  if (size % kMode2SectorSize == 0 && head.size() >= kSectorsLookedAt * kMode2SectorSize &&
      Form1SubheaderAt(head.data()) && Form1SubheaderAt(head.data() + kMode2SectorSize)) {
    *stride = kMode2SectorSize;
    *dataOffset = kMode2DataOffset;
    return true;
  }
  return false;
}

}  // namespace

bool ProbeRawSectors(const ImageProbe& probe) {
  uint32_t stride = 0, dataOffset = 0;
  return FormOf(probe.head, probe.size, &stride, &dataOffset);
}

std::unique_ptr<SectorSource> OpenRawSectors(const Sys::Table& calls, const char* path,
                                             Status* why) {
  DiscLayout layout;
  layout.files.emplace_back();
  DataFile& data = layout.files[0];
  *why = OpenDataFile(calls, path, "the image", &data);
  if (!why->Ok()) return nullptr;
  std::vector<uint8_t> head(size_t(std::min<uint64_t>(data.size, kProbeHeadBytes)));
  if (!head.empty() && !data.file.ReadAt(0, head.size(), head.data())) {
    *why = Status::FromErrno(errno, "cannot read the image");
    return nullptr;
  }
  uint32_t stride = 0, dataOffset = 0;
  if (!FormOf(head, data.size, &stride, &dataOffset)) {
    *why = Status::Fail(StatusCode::kCorrupt, 0, "the image's sectors are of no known form");
    return nullptr;
  }
  layout.runs.push_back(SectorRun{data.size / stride, RunKind::Data, 0, 0, stride, dataOffset});
  layout.tracks.push_back(TocTrack{1, 0x14, 0});
  return TrackedSource::Make(std::move(layout), why);
}

}  // namespace Kelvo
