// Following a partition's block chain for one reader: the chain table entries of consecutive
// blocks come in stretches, so a file whose blocks lie one after another costs a few small
// reads in all, and a scattered one a single small read per block.
#pragma once

#include <cstdint>

#include "kelvo/FSDrux.h"
#include "sampler/DruxDisc.h"

namespace Kelvo {

// Whether `block` may hold file data: inside a partition of `partBlocks` blocks and not its
// header (block 0). A chain that leads elsewhere would read another file's data.
inline bool InDruxPartition(int32_t block, int32_t partBlocks) {
  return block > 0 && block < partBlocks;
}

class DruxChain {
 public:
  // Most entries held at once: as many as the largest file has blocks (2048 of 8192 bytes).
  static constexpr int kSpan = 2048;

  DruxChain(int drive, int32_t partStart, int32_t partBlocks)
      : m_disc(drive), m_partStart(partStart), m_partBlocks(partBlocks) {}

  // The block after `block`, or 0 when its entry cannot be read or names a block outside the
  // partition (block 0, its header, included). `ahead` (1 or more) is how many entries of
  // consecutive blocks from `block` on the caller may still ask for: no more are read.
  uint16_t Next(uint16_t block, int ahead) {
    if (block < m_first || block - m_first >= m_count) {
      if (!LoadFor(block, ahead)) return 0;
    }
    const uint16_t next = DruxLayout::LoadU16(m_entries + 2 * (block - m_first));
    return InPartition(next) ? next : 0;
  }

  bool InPartition(int32_t block) const { return InDruxPartition(block, m_partBlocks); }

 private:
  // Reads a stretch of entries from that of `block` on, as Next asks; false when not even the
  // entry of `block` can be read.
  bool LoadFor(uint16_t block, int ahead);
  // Reads the entries of blocks `first` .. `first` + `count` - 1; false (holding none) when
  // that cannot be done.
  bool Load(uint16_t first, int count);

  DruxDisc m_disc;
  int32_t m_partStart;
  int32_t m_partBlocks;
  uint16_t m_first = 0;  // the entries held: of blocks m_first .. m_first + m_count - 1
  int m_count = 0;
  int m_span = 0;  // entries asked for at the last load
  uint8_t m_entries[2 * kSpan];
};

}  // namespace Kelvo
