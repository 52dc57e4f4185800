// Where a sampler file's blocks lie on the disc: its chain, followed once by the chain table
// reader, as runs of blocks that lie one after another. Every read of the file, and the advice
// of what it will read, goes by this map rather than by the chain itself.
#pragma once

#include <cstdint>
#include <memory>

#include "kelvo/FSDrux.h"
#include "sampler/DruxChainTable.h"

namespace Kelvo {

// A file as its directory entry places it.
struct DruxFilePlace {
  int32_t drive = 0;       // drive number handed to the CD access module
  int32_t partStart = 0;   // start sector of its partition
  int32_t partBlocks = 0;  // the partition's size in blocks, which bounds every block read
  int32_t firstBlock = 0;
  int32_t size = 0;  // bytes
};

class DruxBlockMap {
 public:
  // The most blocks a file has: 2048 of 8192 bytes hold the largest size (16777215 bytes).
  static constexpr int kMaxBlocks = 2048;

  // File blocks `index` .. `end` - 1, one after another on the disc from `block` on.
  struct Run {
    int32_t index;
    int32_t end;
    int32_t block;
  };

  // Follows the chain of the file at `place` through as many blocks as its size needs, or as
  // far as the chain goes; null without the memory.
  static std::unique_ptr<DruxBlockMap> Make(const DruxFilePlace& place);
  // An independent copy; null without the memory.
  std::unique_ptr<DruxBlockMap> Copy() const;

  // File blocks 0 .. Mapped() - 1 are mapped. The chain ends after them for good where its
  // next entry names a block outside the partition; where it could not be read, Reach tries
  // again.
  int32_t Mapped() const { return m_mapped; }
  // Whether file block `index` (below the file's block count) is mapped: after a stop at an
  // entry that could not be read, follows the chain on from there first.
  bool Reach(int32_t index);
  // The run that holds file block `index` (below Mapped()).
  Run RunOf(int32_t index);
  int32_t RunCount() const { return m_runCount; }
  Run RunAt(int32_t r) const { return Run{m_runs[r].index, m_runs[r + 1].index, m_runs[r].block}; }

 private:
  explicit DruxBlockMap(const DruxFilePlace& place);
  void Follow();

  DruxFilePlace m_place;
  int32_t m_wanted;  // the blocks the file's size needs
  int32_t m_mapped = 0;
  int32_t m_runCount = 0;
  int32_t m_lastRun = 0;  // the run RunOf found last: where it looks first
  bool m_stoppedUnread = false;
  // m_runCount runs, then one that starts at m_mapped.
  DruxListedRun m_runs[kMaxBlocks + 1];
};

}  // namespace Kelvo
