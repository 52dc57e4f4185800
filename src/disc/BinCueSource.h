// A disc described by a cue sheet: its tracks lie in one or more BIN files beside the sheet,
// as raw 2352-byte sectors (MODE1/2352, AUDIO) or plain 2048-byte sectors (MODE1/2048).
#pragma once

#include <string>
#include <vector>

#include "disc/CueSheet.h"
#include "disc/PayloadGather.h"
#include "disc/SectorSource.h"
#include "platform/DiscFile.h"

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
  std::vector<const DiscFile*> DataFiles() const override {
    std::vector<const DiscFile*> files;
    for (const DiscFile& file : m_files) files.push_back(&file);
    return files;
  }
  void WillRead(const std::vector<DiscRange>& ranges) override;
  // The first track's sectors, when it holds data.
  DirectData Direct() const override;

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

  BinCueSource() = default;
  Status Lay(const CueSheet& sheet);
  const Segment* SegmentOf(uint64_t lba) const;

  std::vector<DiscFile> m_files;
  std::vector<uint64_t> m_fileSizes;
  std::vector<Segment> m_segments;  // ascending, without gaps, from LBA 0
  uint64_t m_sectorCount = 0;
  Toc m_toc{};
  PayloadGather m_payloads;
};

}  // namespace Kelvo
