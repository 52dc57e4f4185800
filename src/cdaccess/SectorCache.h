// A drive's cache of disc blocks with a fixed memory bound: at most kCapacity blocks of
// kBlockBytes, the least recently used one evicted first. Memory is taken as blocks are first
// cached and given back by Clear. A cached block is found through a hash index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kelvo {

class SectorCache {
 public:
  static constexpr size_t kBlockBytes = 8192;
  static constexpr size_t kCapacity = 64;

  // The `length` bytes (at most kBlockBytes) of block `block`: from the cache, or else filled
  // by `load` (called as bool(uint8_t* into)) and kept. Null when `load` fails (nothing is then
  // kept).
  template <typename Load>
  const uint8_t* Get(uint64_t block, size_t length, Load&& load) {
    if (length > kBlockBytes) return nullptr;
    if (const uint8_t* cached = Find(block, length)) return cached;
    const size_t slot = Claim(block, length);
    if (!load(m_entries[slot].bytes.get())) {
      Drop(slot);
      return nullptr;
    }
    return Keep(slot);
  }
  void Clear();
  // Blocks held now, never more than kCapacity.
  size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    uint64_t block;
    size_t length;
    uint64_t lastUse;
    std::unique_ptr<uint8_t[]> bytes;
  };

  // The cached bytes of the block, marked as used now; null when not cached.
  const uint8_t* Find(uint64_t block, size_t length);
  // An entry to load the block into: a new one, the same block's held at another length, or
  // the least recently used. It is out of the index until Keep.
  size_t Claim(uint64_t block, size_t length);
  const uint8_t* Keep(size_t slot);
  // Removes an entry whose bytes were not loaded.
  void Drop(size_t slot);

  std::vector<Entry> m_entries;
  std::unordered_map<uint64_t, size_t> m_index;  // block -> entry
  uint64_t m_clock = 0;
};

}  // namespace Kelvo
