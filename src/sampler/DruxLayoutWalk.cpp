// The walk of a sampler disc's layout for rescue tools: which sectors the partition headers,
// chain tables, directories and files use, read through the caller's own sector reader so that
// it works on a drive, an image or a half-made copy alike. Damage leaves out only what it hides.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelvo/DiscSectors.h"
#include "kelvo/FSDrux.h"
#include "sampler/DruxName.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

constexpr uint32_t kSectorBytes = kDruxSectorSize;
constexpr uint32_t kPerBlock = kDruxSectorsPerBlock;

// Sectors read by the walk and whether each one was.
struct Sectors {
  std::vector<uint8_t> bytes;
  std::vector<bool> good;

  explicit Sectors(size_t count) : bytes(count * kSectorBytes), good(count, false) {}
  bool Whole() const {
    for (bool g : good) {
      if (!g) return false;
    }
    return true;
  }
  // Whether bytes [at, at + size) all lie in sectors that were read.
  bool Covers(size_t at, size_t size) const {
    for (size_t s = at / kSectorBytes; s <= (at + size - 1) / kSectorBytes; ++s) {
      if (s >= good.size() || !good[s]) return false;
    }
    return true;
  }
};

struct Partition {
  uint32_t start;
  uint16_t blocks;
  Sectors table;  // from the header sector through the chain table's last sector
};

struct Directory {
  int partition;
  int volume;
  std::string name;
  Sectors block{kPerBlock};
};

class Walk {
 public:
  Walk(uint32_t sectorCount, DruxSectorReader read, DruxPlaceReport report, void* context)
      : m_sectorCount(sectorCount), m_read(read), m_report(report), m_context(context) {}

  bool Run();

 private:
  bool Read(uint32_t sector, uint8_t* out) {
    return sector < m_sectorCount && m_read(m_context, sector, out);
  }
  void Report(DruxUse use, int partition, int volume, int entry, const std::string& name,
              uint32_t bytes, const std::vector<DruxSectorRun>& runs, bool whole,
              uint32_t blocks = 0, DruxChainEnd chainEnd = DruxChainEnd::kNone) {
    DruxPlace place;
    std::memset(&place, 0, sizeof place);
    place.use = use;
    place.partition = partition;
    place.volume = volume;
    place.entry = entry;
    std::snprintf(place.name, sizeof place.name, "%s", name.c_str());
    place.bytes = bytes;
    place.runs = runs.data();
    place.runCount = int(runs.size());
    place.whole = whole;
    place.chainEnd = chainEnd;
    place.blocks = blocks;
    m_report(m_context, place);
  }
  bool ReadPartitions();
  void ReadChainTables();
  void ReadDirectories();
  void ReportFiles(const Directory& directory);
  // The block after `block` in partition `p`'s chain; -1, with `end` saying why, when its
  // entry cannot be read or leads out of the partition.
  int32_t Next(const Partition& p, uint32_t block, DruxChainEnd* end) const;

  uint32_t m_sectorCount;
  DruxSectorReader m_read;
  DruxPlaceReport m_report;
  void* m_context;
  std::vector<Partition> m_partitions;
  std::vector<Directory> m_directories;
};

std::string Letter(int partition) { return std::string(1, char('A' + partition)); }

bool Walk::ReadPartitions() {
  uint32_t start = 0;
  for (int k = 0; k < kDruxMaxPartitions && start < m_sectorCount; ++k) {
    Sectors header(1);
    header.good[0] = Read(start, header.bytes.data());
    if (k == 0 && !header.good[0]) return false;
    const uint16_t blocks = DruxLayout::LoadU16(header.bytes.data() + DruxLayout::kPartSize);
    if (k == 0 && blocks == 0) return false;
    // The header that ends the run is reported too: a copy needs it to end its run as well.
    Report(DruxUse::kPartitionHeader, k, -1, -1, Letter(k), 0, {{start, 1}}, header.good[0],
           blocks);
    if (!header.good[0] || blocks == 0) break;
    m_partitions.push_back(Partition{start, blocks, std::move(header)});
    start += kPerBlock * uint32_t(blocks);
  }
  return true;
}

void Walk::ReadChainTables() {
  for (size_t k = 0; k < m_partitions.size(); ++k) {
    Partition& p = m_partitions[k];
    const size_t bytes = DruxLayout::kPartChainTable + 2 * size_t(p.blocks);
    const uint32_t count = uint32_t((bytes + kSectorBytes - 1) / kSectorBytes);
    Sectors table(count);
    std::memcpy(table.bytes.data(), p.table.bytes.data(), kSectorBytes);
    table.good[0] = true;
    for (uint32_t s = 1; s < count; ++s) {
      table.good[s] = Read(p.start + s, table.bytes.data() + size_t(s) * kSectorBytes);
    }
    p.table = std::move(table);
    Report(DruxUse::kChainTable, int(k), -1, -1, Letter(int(k)), 0, {{p.start, count}},
           p.table.Whole(), p.blocks);
  }
}

void Walk::ReadDirectories() {
  for (size_t k = 0; k < m_partitions.size(); ++k) {
    const Partition& p = m_partitions[k];
    for (int v = 0; v < kSearchedVolumeSlots; ++v) {
      const uint8_t* entry = VolumeEntryAt(p.table.bytes.data(), v);
      if (entry[DruxLayout::kVolInUse] == 0) continue;
      const uint16_t block = DruxLayout::LoadU16(entry + DruxLayout::kVolDirBlock);
      Directory directory;
      directory.partition = int(k);
      directory.volume = v;
      directory.name = Letter(int(k)) + "/" + DecodedName(entry + DruxLayout::kVolName).text;
      // Block 0 holds the header; a block past the partition is no directory of it: the
      // volume is named, with nothing to read.
      if (block == 0 || block >= p.blocks) {
        Report(DruxUse::kDirectory, int(k), v, -1, directory.name, 0, {}, false, 0,
               DruxChainEnd::kOutside);
        continue;
      }
      const uint32_t first = p.start + kPerBlock * uint32_t(block);
      for (uint32_t s = 0; s < kPerBlock; ++s) {
        directory.block.good[s] =
            Read(first + s, directory.block.bytes.data() + size_t(s) * kSectorBytes);
      }
      Report(DruxUse::kDirectory, int(k), v, -1, directory.name, 0, {{first, kPerBlock}},
             directory.block.Whole());
      m_directories.push_back(std::move(directory));
    }
  }
}

int32_t Walk::Next(const Partition& p, uint32_t block, DruxChainEnd* end) const {
  const size_t at = DruxLayout::kPartChainTable + 2 * size_t(block);
  if (!p.table.Covers(at, 2)) {
    *end = DruxChainEnd::kUnreadable;
    return -1;
  }
  const uint16_t next = DruxLayout::LoadU16(p.table.bytes.data() + at);
  if (next == 0 || next >= p.blocks) {
    *end = DruxChainEnd::kOutside;
    return -1;
  }
  return next;
}

void Walk::ReportFiles(const Directory& directory) {
  const Partition& p = m_partitions[size_t(directory.partition)];
  for (int j = 0; j < kDruxDirEntries; ++j) {
    const size_t at = size_t(j) * DruxLayout::kDirEntrySize;
    // An entry in a sector that cannot be read is lost with it.
    if (!directory.block.Covers(at, DruxLayout::kDirEntrySize)) continue;
    const uint8_t* entry = directory.block.bytes.data() + at;
    if (!IsOpenableEntry(entry)) continue;
    const uint8_t type = entry[DruxLayout::kEntType];
    const char* tail = IsSampleType(type) ? ".S" : IsProgramType(type) ? ".P" : "";
    const std::string name =
        directory.name + "/" + DecodedName(entry + DruxLayout::kEntName).text + tail;
    const uint32_t size = DruxLayout::LoadU24(entry + DruxLayout::kEntSize);
    const uint32_t blocks = (size + kDruxBlockSize - 1) / kDruxBlockSize;
    std::vector<DruxSectorRun> runs;
    bool whole = true;
    DruxChainEnd end = DruxChainEnd::kNone;
    // Blocks this file reached already: a chain that comes back to one loops for ever.
    std::vector<bool> used(p.blocks, false);
    uint32_t reached = 0;
    int32_t block = DruxLayout::LoadU16(entry + DruxLayout::kEntFirstBlock);
    if (block == 0 || block >= p.blocks) block = -1;
    for (uint32_t i = 0; i < blocks; ++i) {
      if (i > 0 && block >= 0) block = Next(p, uint32_t(block), &end);
      if (block >= 0 && used[size_t(block)]) {
        block = -1;
        end = DruxChainEnd::kLoop;
      }
      if (block < 0) {
        // Only the first block has no reason yet: the entry itself names no block of ours.
        if (end == DruxChainEnd::kNone) end = DruxChainEnd::kOutside;
        whole = false;
        break;
      }
      used[size_t(block)] = true;
      ++reached;
      const uint32_t first = p.start + kPerBlock * uint32_t(block);
      const uint32_t left = size - i * kDruxBlockSize;
      uint32_t count =
          left >= kDruxBlockSize ? kPerBlock : (left + kSectorBytes - 1) / kSectorBytes;
      if (first >= m_sectorCount || count > m_sectorCount - first) {
        whole = false;
        end = DruxChainEnd::kOffDisc;
        if (first >= m_sectorCount) break;
        count = m_sectorCount - first;
      }
      if (!runs.empty() && runs.back().first + runs.back().count == first) {
        runs.back().count += count;
      } else {
        runs.push_back(DruxSectorRun{first, count});
      }
    }
    Report(DruxUse::kFile, directory.partition, directory.volume, j, name, size, runs, whole,
           reached, end);
  }
}

bool Walk::Run() {
  if (!ReadPartitions()) return false;
  if (DruxLayout::kLabelSector < int64_t(m_sectorCount)) {
    uint8_t label[kSectorBytes];
    const bool good = Read(DruxLayout::kLabelSector, label);
    Report(DruxUse::kLabel, 0, -1, -1, "", 0, {{uint32_t(DruxLayout::kLabelSector), 1}}, good);
  }
  ReadChainTables();
  ReadDirectories();
  for (const Directory& directory : m_directories) ReportFiles(directory);
  return true;
}

}  // namespace

bool WalkDruxLayout(uint32_t sectorCount, DruxSectorReader read, DruxPlaceReport report,
                    void* context) {
  if (read == nullptr || report == nullptr) return false;
  try {
    return Walk(sectorCount, read, report, context).Run();
  } catch (...) {
    // No memory for the walk's tables: nothing is known.
    return false;
  }
}

}  // namespace Kelvo
