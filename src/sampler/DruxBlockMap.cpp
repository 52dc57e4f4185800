// The map of a sampler file's blocks, made and extended along its chain.
#include "sampler/DruxBlockMap.h"

#include <algorithm>
#include <new>

namespace Kelvo {

DruxBlockMap::DruxBlockMap(const DruxFilePlace& place)
    : m_place(place),
      m_wanted(int(std::min<int64_t>(
          (int64_t(std::max(place.size, 0)) + kDruxBlockSize - 1) / kDruxBlockSize, kMaxBlocks))) {
  m_runs[0] = DruxListedRun{0, 0};
}

std::unique_ptr<DruxBlockMap> DruxBlockMap::Make(const DruxFilePlace& place) {
  std::unique_ptr<DruxBlockMap> map(new (std::nothrow) DruxBlockMap(place));
  if (!map) return nullptr;
  if (map->m_wanted > 0 && InDruxPartition(place.firstBlock, place.partBlocks)) {
    map->m_runs[0] = DruxListedRun{0, uint16_t(place.firstBlock)};
    map->m_runCount = 1;
    map->m_mapped = 1;
    map->Follow();
  }
  return map;
}

std::unique_ptr<DruxBlockMap> DruxBlockMap::Copy() const {
  std::unique_ptr<DruxBlockMap> copy(new (std::nothrow) DruxBlockMap(m_place));
  if (!copy) return nullptr;
  copy->m_mapped = m_mapped;
  copy->m_runCount = m_runCount;
  copy->m_lastRun = m_lastRun;
  copy->m_stoppedUnread = m_stoppedUnread;
  std::copy(m_runs, m_runs + m_runCount + 1, copy->m_runs);
  return copy;
}

void DruxBlockMap::Follow() {
  DruxChainTable table(m_place.drive, m_place.partStart, m_place.partBlocks);
  m_mapped = table.Follow(m_runs, &m_runCount, m_mapped, m_wanted);
  m_runs[m_runCount] = DruxListedRun{uint16_t(m_mapped), 0};
  m_stoppedUnread = table.StoppedUnread();
}

bool DruxBlockMap::Reach(int32_t index) {
  // A failed read of the disc may succeed when tried again; a chain that leaves the partition
  // ends the file there for good.
  if (index >= m_mapped && m_stoppedUnread && m_mapped > 0) Follow();
  return index < m_mapped;
}

DruxBlockMap::Run DruxBlockMap::RunOf(int32_t index) {
  const int32_t r = m_lastRun;
  // A reader going on from where it stopped stays in its run or enters the next one.
  if (m_runs[r].index <= index) {
    if (index < m_runs[r + 1].index) return RunAt(r);
    if (r + 1 < m_runCount && index < m_runs[r + 2].index) return RunAt(m_lastRun = r + 1);
  }
  const DruxListedRun* after =
      std::upper_bound(m_runs, m_runs + m_runCount, index,
                       [](int32_t wanted, const DruxListedRun& run) { return wanted < run.index; });
  m_lastRun = int32_t(after - m_runs) - 1;
  return RunAt(m_lastRun);
}

}  // namespace Kelvo
