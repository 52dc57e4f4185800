// Least-recently-used block cache of a CD drive.
#include "cdaccess/SectorCache.h"

namespace Kelvo {

SectorCache::Entry* SectorCache::Find(uint64_t block, size_t length) {
  const auto found = m_index.find(block);
  if (found == m_index.end()) return nullptr;
  Entry& entry = m_entries[found->second];
  if (entry.length != length) return nullptr;
  entry.lastUse = ++m_clock;
  return &entry;
}

size_t SectorCache::Claim(uint64_t block, size_t length) {
  size_t slot = 0;
  const auto held = m_index.find(block);
  if (held != m_index.end()) {
    slot = held->second;
  } else if (m_entries.size() < kCapacity) {
    m_entries.push_back(Entry{block, length, 0, 0, std::make_unique<uint8_t[]>(kBlockBytes)});
    return m_entries.size() - 1;
  } else {
    for (size_t i = 1; i < m_entries.size(); ++i) {
      if (m_entries[i].lastUse < m_entries[slot].lastUse) slot = i;
    }
  }
  Entry& entry = m_entries[slot];
  m_index.erase(entry.block);
  entry.block = block;
  entry.length = length;
  return slot;
}

const SectorCache::Entry& SectorCache::Keep(size_t slot) {
  Entry& entry = m_entries[slot];
  entry.lastUse = ++m_clock;
  m_index[entry.block] = slot;
  return entry;
}

void SectorCache::Clear() {
  m_entries.clear();
  m_entries.shrink_to_fit();
  m_index.clear();
}

}  // namespace Kelvo
