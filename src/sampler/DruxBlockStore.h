// Blocks of sampler files read ahead from a medium that takes no read-ahead advice (an optical
// drive): read in disc order in long requests that read through short gaps rather than seek,
// kept within a bound, and handed to the file reads that ask for them, each block let go once
// delivered.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "sampler/DruxBlockSet.h"
#include "sampler/DruxDisc.h"

namespace Kelvo {

class DruxBlockStore {
 public:
  // Bytes of blocks held at most: a disc names which blocks are read ahead, so the store is
  // bounded whatever it names. Half the largest partition, and more than a typical one: files
  // scattered over a partition are read in one sweep of it only when they fit in one fill.
  static constexpr int64_t kBound = int64_t(256) << 20;

  // `drive` as DruxDisc takes it; `bound` the bytes held at most.
  explicit DruxBlockStore(int drive, int64_t bound = kBound) : m_drive(drive), m_bound(bound) {}
  DruxBlockStore(const DruxBlockStore&) = delete;
  DruxBlockStore& operator=(const DruxBlockStore&) = delete;

  int Drive() const { return m_drive; }
  // Reads `blocks` of the partition at sector `partStart` in disc order, in requests of up to
  // 1 MiB that read through gaps shorter than a seek's worth of transfer, and keeps them while
  // the bound allows (memory that cannot be had ends the fill). The blocks of a request that
  // fails are not kept: their reads then go to the disc one by one and fail as they would
  // without the store.
  void Fill(int32_t partStart, const DruxBlockSet& blocks);
  // Whether the block at disc byte `blockByte` is held.
  bool Holds(int64_t blockByte) const { return m_blocks.count(blockByte) != 0; }
  // Bytes `inside` .. `inside + size` of the block at disc byte `blockByte` into `out`, when it
  // is held; the block is let go when `last` (the reader needs no more of it). False, with
  // nothing copied, when it is not held.
  bool Take(int64_t blockByte, int32_t inside, int32_t size, bool last, uint8_t* out);
  // Lets every block go.
  void Clear() { m_blocks.clear(); }
  int64_t HeldBytes() const { return int64_t(m_blocks.size()) * kDruxBlockSize; }

 private:
  // Keeps `count` blocks read into `bytes`, from the block at disc byte `at` on; false when
  // the memory for one cannot be had.
  bool Keep(int64_t at, int32_t count, const uint8_t* bytes);

  int m_drive;
  int64_t m_bound;
  std::unordered_map<int64_t, std::unique_ptr<uint8_t[]>> m_blocks;
};

}  // namespace Kelvo
