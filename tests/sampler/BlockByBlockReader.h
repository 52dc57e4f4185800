// The test oracle for the sampler file reader: the plainest reading of a sampler file, a block
// at a time along its chain, one request per block touched and one 2-byte chain entry read per
// block crossed, looked up from the first block again after every seek to another block. The
// library's reader must answer, move and fail exactly as this one does.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kelvo/FSDrux.h"
#include "sampler/DruxBlockMap.h"
#include "sampler/DruxDisc.h"

namespace KelvoTest {

class BlockByBlockReader {
 public:
  explicit BlockByBlockReader(const Kelvo::DruxFilePlace& place) : m_place(place) {}

  long Read(long count, void* buffer) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (out == nullptr || count <= 0) return 0;
    const int64_t n = std::min<int64_t>(count, int64_t(m_place.size) - m_pos);
    if (n <= 0) return 0;
    if (m_block == 0 && !FindBlock()) return Fail();
    const Kelvo::DruxDisc disc(m_place.drive);
    for (int64_t done = 0; done < n;) {
      const int64_t inside = m_pos % Kelvo::kDruxBlockSize;
      const int64_t bytes = std::min<int64_t>(Kelvo::kDruxBlockSize - inside, n - done);
      const int64_t at = Kelvo::DruxDisc::BlockByte(m_place.partStart, m_block, inside);
      if (!disc.ReadBytes(at, bytes, out + done, 0)) return Fail();
      const int64_t end = m_pos + bytes;
      uint16_t next = 0;
      // Crossing into the next block of the file looks its number up; when the chain cannot
      // give it, a read that wants bytes from it fails here, and one that does not leaves the
      // failure to the next read.
      if (end % Kelvo::kDruxBlockSize == 0 && end < m_place.size && !Follow(m_block, &next) &&
          done + bytes < n) {
        return Fail();
      }
      m_pos = int32_t(end);
      done += bytes;
      if (end % Kelvo::kDruxBlockSize == 0) m_block = next;
    }
    return long(n);
  }

  long Seek(long offset, int origin) {
    int64_t position = m_pos;
    if (origin == 0) position = offset;
    if (origin == 1) position = int64_t(m_pos) + offset;
    if (origin == 2) position = int64_t(m_place.size) + offset;
    position = std::clamp<int64_t>(position, 0, m_place.size);
    if (position / Kelvo::kDruxBlockSize != m_pos / Kelvo::kDruxBlockSize) m_block = 0;
    m_pos = int32_t(position);
    return m_pos;
  }

  long Tell() const { return m_pos; }
  bool Failed() const { return m_failed; }

 private:
  long Fail() {
    m_failed = true;
    return 0;
  }

  bool InPartition(int32_t block) const { return block > 0 && block < m_place.partBlocks; }

  // The block after `block` by its chain table entry; false when the entry cannot be read or
  // names a block outside the partition.
  bool Follow(uint16_t block, uint16_t* next) const {
    uint8_t entry[2];
    const int64_t at = int64_t(m_place.partStart) * Kelvo::kDruxSectorSize +
                       int64_t(Kelvo::DruxLayout::kPartChainTable) + 2 * int64_t(block);
    if (!Kelvo::DruxDisc(m_place.drive).ReadBytes(at, 2, entry, 1)) return false;
    const uint16_t value = Kelvo::DruxLayout::LoadU16(entry);
    if (!InPartition(value)) return false;
    *next = value;
    return true;
  }

  // The block of the position, from the first block along the chain.
  bool FindBlock() {
    if (!InPartition(m_place.firstBlock)) return false;
    uint16_t block = uint16_t(m_place.firstBlock);
    for (int32_t steps = m_pos / Kelvo::kDruxBlockSize; steps > 0; --steps) {
      if (!Follow(block, &block)) return false;
    }
    m_block = block;
    return true;
  }

  Kelvo::DruxFilePlace m_place;
  int32_t m_pos = 0;
  uint16_t m_block = 0;  // the block of the position, or 0 while not looked up
  bool m_failed = false;
};

}  // namespace KelvoTest
