// A drive's cache of disc blocks with a fixed memory bound: at most kCapacity blocks of
// kBlockBytes, the least recently used one evicted first. Memory is taken as blocks are first
// cached and given back by Clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Kelvo {

class SectorCache {
 public:
  static constexpr size_t kBlockBytes = 8192;
  static constexpr size_t kCapacity = 64;

  // The `length` bytes (at most kBlockBytes) of block `block`: from the cache, or else filled
  // by `load` and kept. Null when `load` fails (nothing is then kept).
  const uint8_t* Get(uint64_t block, size_t length, const std::function<bool(uint8_t*)>& load);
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

  std::vector<Entry> m_entries;
  uint64_t m_clock = 0;
};

}  // namespace Kelvo
