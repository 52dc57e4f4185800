// The one reader of a partition's block chain table: read in stretches of 4096 entries as a
// walk along a file's chain first reaches them, so that a file scattered over the partition
// costs a few reads in all rather than one per block. The walk yields runs of blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "sampler/DruxDisc.h"

namespace Kelvo {

// Whether `block` may hold file data: inside a partition of `partBlocks` blocks and not its
// header (block 0). A chain that leads elsewhere would read another file's data.
inline bool InDruxPartition(int32_t block, int32_t partBlocks) {
  return block > 0 && block < partBlocks;
}

// Where a file's blocks run on one after another on the disc: from file block `index` (0 for
// the first) on, starting at disc block `block`, up to the index of the run after it.
struct DruxListedRun {
  uint16_t index;
  uint16_t block;
};

class DruxChainTable {
 public:
  // Without the memory for the table, each entry is read on its own.
  DruxChainTable(int drive, int32_t partStart, int32_t partBlocks);

  // Follows the chain on from the last of the `listed` blocks (1 or more) that the `*runCount`
  // runs in `runs` hold, until `wanted` blocks (up to 65535) are listed, adding to the runs
  // (room for `wanted`); answers the blocks now listed, fewer than `wanted` where an entry
  // cannot be read or names a block outside the partition (block 0, its header, included).
  int Follow(DruxListedRun* runs, int* runCount, int listed, int wanted);
  // Whether the walk stopped at an entry that could not be read (rather than one that leads
  // outside the partition): the chain may go on, and a later walk may get past it.
  bool StoppedUnread() const { return m_stoppedUnread; }

 private:
  static constexpr int kStretch = 4096;  // entries, 8192 bytes

  // The entry of `block` (inside the partition), or -1 when it cannot be read; loads the
  // block's stretch first when it has not been tried.
  int32_t Entry(uint16_t block);
  bool Loaded(uint16_t block) const { return (m_loaded >> (block / kStretch)) & 1; }

  DruxDisc m_disc;
  int64_t m_tableAt;  // disc byte of the entry of block 0
  int32_t m_partBlocks;
  std::unique_ptr<uint8_t[]> m_bytes;  // 2 bytes for each block of the partition
  uint32_t m_loaded = 0;               // bit k: stretch k is in m_bytes
  uint32_t m_failed = 0;               // bit k: stretch k cannot be read whole
  bool m_stoppedUnread = false;
};

}  // namespace Kelvo
