// Least-recently-used block cache of a CD drive.
#include "cdaccess/SectorCache.h"

namespace Kelvo {

const uint8_t* SectorCache::Get(uint64_t block, size_t length,
                                const std::function<bool(uint8_t*)>& load) {
  if (length > kBlockBytes) return nullptr;
  for (Entry& entry : m_entries) {
    if (entry.block == block && entry.length == length) {
      entry.lastUse = ++m_clock;
      return entry.bytes.get();
    }
  }
  Entry* slot = nullptr;
  if (m_entries.size() < kCapacity) {
    m_entries.push_back(Entry{block, length, 0, std::make_unique<uint8_t[]>(kBlockBytes)});
    slot = &m_entries.back();
  } else {
    slot = &m_entries.front();
    for (Entry& entry : m_entries) {
      if (entry.lastUse < slot->lastUse) slot = &entry;
    }
  }
  if (!load(slot->bytes.get())) {
    // Leave no entry that claims bytes it does not hold.
    m_entries.erase(m_entries.begin() + (slot - m_entries.data()));
    return nullptr;
  }
  slot->block = block;
  slot->length = length;
  slot->lastUse = ++m_clock;
  return slot->bytes.get();
}

void SectorCache::Clear() {
  m_entries.clear();
  m_entries.shrink_to_fit();
}

}  // namespace Kelvo
