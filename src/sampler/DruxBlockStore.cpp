// The bounded store of blocks read ahead in disc order from a drive.
#include "sampler/DruxBlockStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Kelvo {

namespace {

// Blocks read in one request at most: long enough that a drive streams, short enough for the
// buffer it is read into.
constexpr int32_t kRequestBlocks = 128;
// A gap between wanted blocks shorter than this is read through, not sought across: a drive
// seeks in about the time it takes to transfer 512 KiB.
constexpr int32_t kThroughBlocks = 64;

struct Run {
  int first;
  int last;
};

}  // namespace

void DruxBlockStore::Fill(int32_t partStart, const DruxBlockSet& blocks) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow)
                                        uint8_t[size_t(kRequestBlocks) * kDruxBlockSize]);
  if (!buffer) return;
  std::vector<Run> runs;
  try {
    blocks.ForEachRun([&](int first, int last) { runs.push_back(Run{first, last}); });
  } catch (const std::bad_alloc&) {
    return;  // without the memory the files are read from the disc as they ask
  }
  const DruxDisc disc(m_drive);
  size_t r = 0;  // the run the next request starts in, at block `from`
  for (int from = runs.empty() ? 0 : runs[0].first; r < runs.size();) {
    int32_t room = int32_t((m_bound - HeldBytes()) / kDruxBlockSize);
    if (room <= 0) return;
    // The request: from `from` on through the runs and the short gaps between them, up to
    // kRequestBlocks in all and no more wanted blocks than there is room for.
    int end = from;  // one past its last block
    size_t q = r;    // the run it ends in
    for (int at = from;;) {
      const int take = std::min({runs[q].last + 1, from + kRequestBlocks, at + room}) - at;
      end = at + take;
      room -= take;
      if (end <= runs[q].last || q + 1 == runs.size() || room == 0) break;
      const int next = runs[q + 1].first;
      if (next - end >= kThroughBlocks || next >= from + kRequestBlocks) break;
      at = next;
      ++q;
    }
    const int64_t byte = DruxDisc::BlockByte(partStart, from);
    // A request that fails keeps nothing: its blocks are read, and fail, as without the store.
    if (disc.ReadRun(byte, int64_t(end - from) * kDruxBlockSize, buffer.get())) {
      for (size_t k = r; k <= q; ++k) {
        const int first = std::max(runs[k].first, from);
        const int last = std::min(runs[k].last, end - 1);
        const uint8_t* bytes = buffer.get() + size_t(first - from) * kDruxBlockSize;
        if (!Keep(DruxDisc::BlockByte(partStart, first), last - first + 1, bytes)) return;
      }
    }
    if (end <= runs[q].last) {
      r = q;
      from = end;
    } else if ((r = q + 1) < runs.size()) {
      from = runs[r].first;
    }
  }
}

bool DruxBlockStore::Keep(int64_t at, int32_t count, const uint8_t* bytes) {
  try {
    for (int32_t i = 0; i < count; ++i) {
      std::unique_ptr<uint8_t[]>& block = m_blocks[at + int64_t(i) * kDruxBlockSize];
      if (!block) block.reset(new (std::nothrow) uint8_t[kDruxBlockSize]);
      if (!block) {
        m_blocks.erase(at + int64_t(i) * kDruxBlockSize);
        return false;
      }
      std::memcpy(block.get(), bytes + size_t(i) * kDruxBlockSize, kDruxBlockSize);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;  // without the memory the rest is read from the disc as it is asked for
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
