// What every disc answers, whatever it lies on: 2048-byte user-data sectors and a table of
// contents. The host layer's optical drives fill them in; the disc layer's sources read them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo {

constexpr size_t kUserSectorSize = 2048;

struct TocTrack {
  uint8_t number;      // 1..99
  uint8_t adrControl;  // ADR in the high nibble, control in the low one (0x14: data track)
  uint32_t startLba;
};

struct Toc {
  uint8_t firstTrack;
  uint8_t lastTrack;
  uint32_t leadOutLba;
  TocTrack tracks[99];
};

// The table of contents of a disc of `sectors` sectors holding one data track: a plain image,
// or a block device that is no CD-ROM drive.
inline Toc SingleDataTrackToc(uint64_t sectors) {
  Toc toc{};
  toc.firstTrack = 1;
  toc.lastTrack = 1;
  toc.leadOutLba = uint32_t(sectors);
  toc.tracks[0] = TocTrack{1, 0x14, 0};
  return toc;
}

}  // namespace Kelvo
