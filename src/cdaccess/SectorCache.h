// A drive's cache of disc blocks with a fixed memory bound: at most kCapacity blocks of
// kBlockBytes, the least recently used one evicted first. Memory is taken as blocks are first
// cached and given back by Clear. A cached block is found through a hash index.
//
// A block that cannot be read whole is read sector by sector: the sectors that read are kept
// and served, and those that did not are marked as failed, so that a damaged sector costs only
// itself: its good neighbours are served from the cache, and only a read that needs the damaged
// sector asks the medium for it again.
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
  static constexpr size_t kSectorBytes = 2048;
  static constexpr size_t kCapacity = 64;

  // A cached block: its bytes, and bit i of `good` set when sector i of it was read.
  struct Held {
    const uint8_t* bytes;
    uint8_t good;
  };

  // Block `block` of `length` bytes (whole sectors, at most kBlockBytes), of which the
  // sectors of bit mask `wanted` are needed: from the cache, or else loaded through `load`
  // (called as bool(size_t within, size_t size, uint8_t* into), the bytes [within, within +
  // size) of the block) and kept, first whole and when that fails one sector at a time. A
  // wanted sector that failed before is tried again (a failure may pass); the good ones are
  // not. bytes is null when `length` is not a whole number of sectors up to a block, or when
  // no sector of the block reads (the block is kept all the same).
  template <typename Load>
  Held Get(uint64_t block, size_t length, unsigned wanted, Load&& load) {
    if (length == 0 || length > kBlockBytes || length % kSectorBytes != 0) return Held{nullptr, 0};
    const size_t sectors = length / kSectorBytes;
    const unsigned all = (1u << sectors) - 1;
    wanted &= all;
    if (Entry* cached = Find(block, length)) {
      if ((cached->good & wanted) != wanted) LoadSectors(*cached, wanted & ~cached->good, load);
      return Served(*cached);
    }
    const size_t slot = Claim(block, length);
    Entry& entry = m_entries[slot];
    entry.good = 0;
    if (load(size_t(0), length, entry.bytes.get())) {
      entry.good = uint8_t(all);
    } else {
      LoadSectors(entry, all, load);
    }
    return Served(Keep(slot));
  }
  void Clear();
  // Blocks held now, never more than kCapacity.
  size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    uint64_t block;
    size_t length;
    uint64_t lastUse;
    uint8_t good;  // bit i: sector i was read
    std::unique_ptr<uint8_t[]> bytes;
  };

  static Held Served(const Entry& entry) {
    return Held{entry.good != 0 ? entry.bytes.get() : nullptr, entry.good};
  }
  // Reads the sectors of mask `which` one at a time, marking those that read.
  template <typename Load>
  static void LoadSectors(Entry& entry, unsigned which, Load& load) {
    for (size_t i = 0; i * kSectorBytes < entry.length; ++i) {
      if ((which >> i & 1) &&
          load(i * kSectorBytes, kSectorBytes, entry.bytes.get() + i * kSectorBytes)) {
        entry.good = uint8_t(entry.good | (1u << i));
      }
    }
  }
  // The cached block, marked as used now; null when not cached.
  Entry* Find(uint64_t block, size_t length);
  // An entry to load the block into: a new one, the same block's held at another length, or
  // the least recently used. It is out of the index until Keep.
  size_t Claim(uint64_t block, size_t length);
  const Entry& Keep(size_t slot);

  std::vector<Entry> m_entries;
  std::unordered_map<uint64_t, size_t> m_index;  // block -> entry
  uint64_t m_clock = 0;
};

}  // namespace Kelvo
