// A partition's block chain table for the walk along a file's chain when it opens: read in
// stretches of 4096 entries as the walk first reaches them, so that a file scattered over the
// partition costs a few reads in all rather than one per block. The walk yields runs of blocks.
#pragma once

#include <cstdint>
#include <memory>

#include "sampler/DruxDisc.h"

namespace Kelvo {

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

  // Follows the chain from `first` (a block inside the partition) until `wanted` blocks (1 to
  // 65535) are listed, writing the runs they form into `runs` (room for `wanted`) and their
  // number into `*runCount`; answers the blocks listed, fewer where an entry cannot be read or
  // names a block outside the partition (block 0, its header, included).
  int List(uint16_t first, int wanted, DruxListedRun* runs, int* runCount);
  // Whether a walk stopped at an entry that could not be read (rather than one that leads
  // outside the partition): the chain may go on, and a later read may reach it.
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
