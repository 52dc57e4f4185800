// The chain table read in stretches for a walk along one file's chain.
#include "sampler/DruxChainTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kelvo/FSDrux.h"

namespace Kelvo {

DruxChainTable::DruxChainTable(int drive, int32_t partStart, int32_t partBlocks)
    : m_disc(drive),
      m_tableAt(int64_t(partStart) * kDruxSectorSize + int64_t(DruxLayout::kPartChainTable)),
      m_partBlocks(partBlocks),
      m_bytes(partBlocks > 0 ? new (std::nothrow) uint8_t[2 * size_t(partBlocks)] : nullptr) {}

int32_t DruxChainTable::Entry(uint16_t block) {
  const uint32_t stretch = 1u << (block / kStretch);
  if (m_bytes && !((m_loaded | m_failed) & stretch)) {
    const int first = block / kStretch * kStretch;
    const int count = std::min(kStretch, m_partBlocks - first);
    const bool read = m_disc.ReadBytes(m_tableAt + 2 * int64_t(first), 2 * int64_t(count),
                                       m_bytes.get() + 2 * size_t(first), 1);
    (read ? m_loaded : m_failed) |= stretch;
  }
  if (m_loaded & stretch) return DruxLayout::LoadU16(m_bytes.get() + 2 * size_t(block));
  // A stretch that cannot be read whole (it may run past the end of the disc) gives way to the
  // one entry.
  uint8_t entry[2];
  return m_disc.ReadBytes(m_tableAt + 2 * int64_t(block), 2, entry, 1) ? DruxLayout::LoadU16(entry)
                                                                       : -1;
}

namespace {

// How many of the `limit` entries from `entry` on (the entry of `block` first) each name the
// block after their own. A file stored in one run has up to 2048 of them, the bulk of an open's
// work when checked one at a time: where the host keeps 16-bit words low byte first, as the
// table does, eight are checked at once against the words they must hold.
int ConsecutiveEntries(const uint8_t* entry, int32_t block, int limit) {
  int step = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Word k holds entries 4k .. 4k+3, which must be block+4k+1 .. block+4k+4. A lane may run
  // past 16 bits only in words beyond `limit`, which are never compared.
  const uint64_t ramp = uint64_t(block + 1) | uint64_t(block + 2) << 16 |
                        uint64_t(block + 3) << 32 | uint64_t(block + 4) << 48;
  constexpr uint64_t kFour = 0x0004000400040004u;
  uint64_t low = ramp;
  uint64_t high = ramp + kFour;
  for (; step + 8 <= limit; step += 8) {
    uint64_t words[2];
    std::memcpy(words, entry + 2 * step, sizeof words);
    if (((words[0] ^ low) | (words[1] ^ high)) != 0) break;
    low += 2 * kFour;
    high += 2 * kFour;
  }
#endif
  while (step < limit && DruxLayout::LoadU16(entry + 2 * step) == block + step + 1) ++step;
  return step;
}

}  // namespace

int DruxChainTable::Follow(DruxListedRun* runs, int* runCount, int listed, int wanted) {
  int count = *runCount;
  int32_t block = runs[count - 1].block + (listed - 1 - runs[count - 1].index);
  m_stoppedUnread = false;
  while (listed < wanted) {
    const int32_t next = Loaded(uint16_t(block))
                             ? DruxLayout::LoadU16(m_bytes.get() + 2 * size_t(block))
                             : Entry(uint16_t(block));
    if (!InDruxPartition(next, m_partBlocks)) {
      m_stoppedUnread = next < 0;
      break;
    }
    ++listed;
    if (next != block + 1) {
      runs[count++] = DruxListedRun{uint16_t(listed - 1), uint16_t(next)};
      block = next;
      continue;
    }
    block = next;
    if (!Loaded(uint16_t(block))) continue;
    // The chain runs on through consecutive blocks: the entries that go on doing so, as far as
    // the stretch held goes. Each names a block inside the partition, since the walk stays
    // below its last block.
    const int stretchEnd = (block / kStretch + 1) * kStretch;
    const int limit = std::min({wanted - listed, stretchEnd - block, m_partBlocks - 1 - block});
    const int step = ConsecutiveEntries(m_bytes.get() + 2 * size_t(block), block, limit);
    block += step;
    listed += step;
  }
  *runCount = count;
  return listed;
}

}  // namespace Kelvo
