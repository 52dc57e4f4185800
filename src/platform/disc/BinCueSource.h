// A disc described by a cue sheet: its tracks lie in one or more BIN files beside the sheet,
// as raw 2352-byte sectors (MODE1/2352, AUDIO) or plain 2048-byte sectors (MODE1/2048).
#pragma once

#include <sys/uio.h>

#include <array>
#include <string>
#include <vector>

#include "platform/disc/CueSheet.h"
#include "platform/disc/DiscFile.h"
#include "platform/disc/SectorSource.h"

namespace Kelvo {

class BinCueSource : public SectorSource {
 public:
  // Reads and parses the cue sheet at `cuePath` and opens its files. Null when the sheet
  // cannot be read, is malformed, or names files that are missing, not regular files or too
  // short for its tracks; `why` then says which. Every call goes through `calls`, which must
  // outlive the source.
  static std::unique_ptr<SectorSource> Open(const Sys::Table& calls, const char* cuePath,
                                            Status* why);

  uint64_t SectorCount() const override { return m_sectorCount; }
  bool ReadSectors(uint64_t first, uint32_t count, void* out) override;
  bool ReadBytes(uint64_t offset, size_t size, void* out) override;
  bool ReadToc(Toc* out) override;
  void WillRead(const std::vector<DiscRange>& ranges) override;

 private:
  // A run of disc sectors that lie one after another in one file.
  struct Segment {
    uint64_t firstLba;
    uint64_t count;
    size_t file;
    uint64_t byteBase;  // file offset of the run's first sector
    uint32_t sectorSize;
    bool data;
  };

  // Vectors of one preadv: at most the kernel's IOV_MAX (1024), odd so that a call ends with
  // a payload.
  static constexpr int kMaxVectors = 1023;
  // Raw bytes between two payloads: a sector's EDC/ECC, then the next one's sync and header.
  static constexpr size_t kBetweenPayloads = 2352 - kUserSectorSize;

  BinCueSource() = default;
  Status Lay(const CueSheet& sheet);
  const Segment* SegmentOf(uint64_t lba) const;
  // `size` user-data bytes from byte `within` of the raw sector at file byte `sectorAt` on,
  // across the following sectors of the same segment.
  bool ReadRawPayloads(const DiscFile& file, uint64_t sectorAt, size_t within, size_t size,
                       uint8_t* out);

  std::vector<DiscFile> m_files;
  std::vector<uint64_t> m_fileSizes;
  std::vector<Segment> m_segments;  // ascending, without gaps, from LBA 0
  uint64_t m_sectorCount = 0;
  Toc m_toc{};
  std::array<iovec, kMaxVectors> m_vectors;
  std::array<uint8_t, kBetweenPayloads> m_discard;  // never read
};

}  // namespace Kelvo
