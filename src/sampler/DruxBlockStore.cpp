// The bounded store of blocks read ahead in disc order from a drive.
#include "sampler/DruxBlockStore.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kelvo {

namespace {

// Blocks read in one request at most: long enough that a drive streams, short enough for the
// buffer it is read into.
constexpr int32_t kRequestBlocks = 128;

}  // namespace

void DruxBlockStore::Fill(int32_t partStart, const DruxBlockSet& blocks) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow)
                                        uint8_t[size_t(kRequestBlocks) * kDruxBlockSize]);
  if (!buffer) return;
  const DruxDisc disc(m_drive);
  bool full = false;
  blocks.ForEachRun([&](int first, int last) {
    for (int block = first; block <= last && !full;) {
      const int32_t room = int32_t((m_bound - HeldBytes()) / kDruxBlockSize);
      const int32_t count = std::min({last - block + 1, kRequestBlocks, room});
      if (count <= 0) {
        full = true;
        return;
      }
      const int64_t at = DruxDisc::BlockByte(partStart, block);
      if (disc.ReadRun(at, int64_t(count) * kDruxBlockSize, buffer.get())) {
        Keep(at, count, buffer.get());
      }
      block += count;
    }
  });
}

void DruxBlockStore::Keep(int64_t at, int32_t count, const uint8_t* bytes) {
  try {
    for (int32_t i = 0; i < count; ++i) {
      std::unique_ptr<uint8_t[]>& block = m_blocks[at + int64_t(i) * kDruxBlockSize];
      if (!block) block.reset(new (std::nothrow) uint8_t[kDruxBlockSize]);
      if (!block) {
        m_blocks.erase(at + int64_t(i) * kDruxBlockSize);
        return;
      }
      std::memcpy(block.get(), bytes + size_t(i) * kDruxBlockSize, kDruxBlockSize);
    }
  } catch (const std::bad_alloc&) {
    // Without the memory the rest is read from the disc as it is asked for.
  }
}

bool DruxBlockStore::Take(int64_t blockByte, int32_t inside, int32_t size, bool last,
                          uint8_t* out) {
  const auto found = m_blocks.find(blockByte);
  if (found == m_blocks.end() || inside < 0 || size < 0 || inside > kDruxBlockSize - size) {
    return false;
  }
  std::memcpy(out, found->second.get() + inside, size_t(size));
  if (last) m_blocks.erase(found);
  return true;
}

}  // namespace Kelvo
