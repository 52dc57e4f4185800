// Reading a sampler file along its block chain, straight into the caller's buffer.
#include "kelvo/DruxFile.h"

#include <algorithm>

#include "kelvo/FSDrux.h"
#include "sampler/DruxDisc.h"

namespace Kelvo {

DruxFile::DruxFile()
    : m_partStart(0),
      m_firstBlock(0),
      m_size(0),
      m_pos(0),
      m_curBlock(0),
      m_drive(0),
      m_partBlocks(0) {}

DruxFile::~DruxFile() { m_isOpen = false; }

uint16_t DruxFile::NextBlock(uint16_t block) const {
  uint8_t entry[2];
  const int64_t at = int64_t(m_partStart) * kDruxSectorSize + int64_t(DruxLayout::kPartChainTable) +
                     2 * int64_t(block);
  if (!DruxDisc(m_drive).ReadBytes(at, sizeof entry, entry, 1)) return 0;
  const uint16_t next = DruxLayout::LoadU16(entry);
  // A chain that leaves the partition (or names its header) would read another file's data.
  return InPartition(next) ? next : 0;
}

long DruxFile::Read(long count, void* buffer) {
  if (!m_isOpen || buffer == nullptr || count <= 0) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(m_size) - m_pos);
  if (n <= 0) return 0;
  if (m_curBlock == 0) {
    if (!InPartition(m_firstBlock)) {
      m_failed = true;  // a damaged entry: its first block lies outside the partition
      return 0;
    }
    uint16_t block = static_cast<uint16_t>(m_firstBlock);
    // Bounded by the file's block count: m_pos lies inside the file here.
    for (int32_t steps = m_pos / kDruxBlockSize; steps > 0; --steps) {
      block = NextBlock(block);
      if (block == 0) {
        m_failed = true;
        return 0;
      }
    }
    m_curBlock = block;
  }
  const DruxDisc disc(m_drive);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < n) {
    const int32_t inside = m_pos % kDruxBlockSize;
    const int64_t chunk = std::min<int64_t>(kDruxBlockSize - inside, n - done);
    if (!disc.ReadBytes(DruxDisc::BlockByte(m_partStart, m_curBlock, inside), chunk, out + done,
                        0)) {
      m_failed = true;
      return 0;
    }
    const int32_t next = m_pos + static_cast<int32_t>(chunk);
    if (next / kDruxBlockSize != m_pos / kDruxBlockSize) {
      if (next < m_size) {
        const uint16_t block = NextBlock(m_curBlock);
        if (block == 0) {
          m_failed = true;
          return 0;
        }
        m_curBlock = block;
      } else {
        // The file ends here: there is no following block to look up.
        m_curBlock = 0;
      }
    }
    m_pos = next;
    done += chunk;
  }
  return static_cast<long>(n);
}

long DruxFile::Write(long, void*) { return 0; }

long DruxFile::Seek(long offset, int origin) {
  if (!m_isOpen) return -1;
  int64_t base = m_pos;
  if (origin == 0) {
    base = 0;
  } else if (origin == 2) {
    base = m_size;
  } else if (origin != 1) {
    offset = 0;
  }
  // Clamped without overflow, whatever the offset: base lies in 0 .. m_size.
  int64_t position;
  if (offset >= 0) {
    position = offset > int64_t(m_size) - base ? int64_t(m_size) : base + offset;
  } else {
    position = offset < -base ? 0 : base + offset;
  }
  if (position / kDruxBlockSize != m_pos / kDruxBlockSize) m_curBlock = 0;
  m_pos = static_cast<int32_t>(position);
  return m_pos;
}

long DruxFile::Tell() { return m_isOpen ? m_pos : -1; }

bool DruxFile::Close() {
  const bool wasOpen = m_isOpen;
  m_isOpen = false;
  delete this;
  return wasOpen;
}

}  // namespace Kelvo
