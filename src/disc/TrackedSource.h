// A disc laid out by an image descriptor: runs of sectors, each lying one after another in a
// data file (or standing for silence or for sectors the image leaves out), and the tracks on
// them. The image formats that carry a descriptor (.nrg, .ccd, .mds, .toc, raw-sector ISO)
// parse it into a DiscLayout and read through this one source.
#pragma once

#include <vector>

#include "disc/DataFileName.h"
#include "disc/PayloadGather.h"
#include "disc/SectorSource.h"

namespace Kelvo {

enum class RunKind : uint8_t {
  Data,    // user data at `dataOffset` of each sector
  Audio,   // on the disc, but no user data to read
  Zero,    // data sectors the image does not store: they read as zeros
  Absent,  // on the disc but not in the image (a gap between tracks): reads fail
};

// Raw sectors carry user data after a 12-byte sync and a 4-byte header, and in mode 2 after an
// 8-byte subheader as well; a 2336-byte mode 2 sector starts at its subheader.
constexpr uint32_t kRawSectorSize = 2352;
constexpr uint32_t kMode2SectorSize = 2336;
constexpr uint32_t kSubchannelSize = 96;
constexpr uint32_t kMode1RawDataOffset = 16;
constexpr uint32_t kMode2RawDataOffset = 24;
constexpr uint32_t kMode2DataOffset = 8;

struct SectorRun {
  uint64_t count;
  RunKind kind;
  size_t file;          // Data, Audio: index into DiscLayout::files
  uint64_t byteBase;    // file offset of the run's first sector
  uint32_t stride;      // bytes per sector in the file
  uint32_t dataOffset;  // where the 2048 user-data bytes lie in a sector
};

struct DiscLayout {
  std::vector<DataFile> files;
  std::vector<SectorRun> runs;  // one after another from LBA 0
  std::vector<TocTrack> tracks;

  // Sectors laid so far, the LBA where the next run starts.
  uint64_t End() const;
  // Appends a run of `count` sectors of `kind` that stores nothing (Zero, Absent).
  void AppendEmpty(uint64_t count, RunKind kind);
};

class TrackedSource : public SectorSource {
 public:
  // Checks and takes `layout`. Null, with the reason in `why` (kCorrupt), unless every run
  // lies inside its file (64-bit, without overflow) with the user data inside its stride, at
  // least one run holds data, the disc fits a CD's 32-bit addresses, and the tracks number 1
  // to 99 consecutively with starts that ascend and lie on the disc.
  static std::unique_ptr<SectorSource> Make(DiscLayout layout, Status* why);

  uint64_t SectorCount() const override { return m_sectorCount; }
  bool ReadSectors(uint64_t first, uint32_t count, void* out) override;
  bool ReadBytes(uint64_t offset, size_t size, void* out) override;
  bool ReadToc(Toc* out) override;
  std::vector<const DiscFile*> DataFiles() const override {
    std::vector<const DiscFile*> files;
    for (const DataFile& data : m_files) files.push_back(&data.file);
    return files;
  }
  void WillRead(const std::vector<DiscRange>& ranges) override;

 private:
  struct Placed {
    uint64_t firstLba;
    SectorRun run;
  };

  TrackedSource() = default;
  const Placed* RunOf(uint64_t lba) const;
  // `size` bytes of user data from byte `within` of sector `lba` on, all inside `placed`.
  bool ReadRun(const Placed& placed, uint64_t lba, size_t within, size_t size, uint8_t* out);

  std::vector<DataFile> m_files;
  std::vector<Placed> m_runs;  // ascending, without gaps, from LBA 0
  uint64_t m_sectorCount = 0;
  Toc m_toc{};
  PayloadGather m_payloads;
};

}  // namespace Kelvo
