// The window of advice that runs ahead of a reader through a list of sampler files.
#include "sampler/DruxReadAhead.h"

#include <algorithm>
#include <new>

#include "cdaccess/CDInterface.h"
#include "sampler/DruxBlockMap.h"
#include "sampler/DruxDisc.h"
#include "sampler/OpenDruxFile.h"

namespace Kelvo {

DruxReadAhead::DruxReadAhead(int32_t count, PathOf pathOf, int64_t window)
    : m_count(std::max(count, 0)),
      m_pathOf(std::move(pathOf)),
      m_window(std::max<int64_t>(window, 1)) {}

DruxBlockSet* DruxReadAhead::AdvisedBlocks(int drive, int32_t partStart) {
  return AdvisedIn(PartitionKey(drive, partStart));
}

DruxBlockSet* DruxReadAhead::AdvisedIn(PartitionKey key) {
  try {
    std::unique_ptr<DruxBlockSet>& set = m_advised[key];
    if (!set) set.reset(new (std::nothrow) DruxBlockSet());
    return set.get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void DruxReadAhead::ChooseStore(int drive) {
  m_chosen = true;
  // Without the memory for a store the files are read as they ask.
  if (DruxDisc(drive).TakesAdvice()) return;
  m_store.reset(new (std::nothrow) DruxBlockStore(drive));
  if (m_store) m_window = std::min(m_window, kStoreWindow);
}

void DruxReadAhead::StartStoreWindow() {
  m_store->Clear();
  m_storeFiles = 0;
  m_storeBytes = 0;
}

bool DruxReadAhead::IntoStoreWindow(const DruxFilePlace& place) {
  const PartitionKey key(place.drive, place.partStart);
  const int64_t blocks = (int64_t(place.size) + kDruxBlockSize - 1) / kDruxBlockSize;
  const int64_t bytes = blocks * kDruxBlockSize;
  if (m_storeFiles > 0 && (key != m_storeKey || m_storeBytes + bytes > m_window)) return false;
  m_storeKey = key;
  m_storeBytes += bytes;
  ++m_storeFiles;
  return true;
}

void DruxReadAhead::Before(int32_t index) {
  if (index < 0 || index >= m_count) return;
  try {
    if (m_bytes.empty()) m_bytes.assign(size_t(m_count), 0);
    while (m_passed < index) m_read += m_bytes[size_t(m_passed++)];
    // Files left out before `index` were never planned: the window starts again there.
    m_next = std::max(m_next, index);
    if (m_next >= m_count) return;
    // While this file is planned, the window is renewed once less than half of it is left.
    if (m_next > index && (m_store || m_planned - m_read >= m_window / 2)) return;
    Plan();
  } catch (const std::bad_alloc&) {
    // Without the memory the files are read without this advice.
  }
}

void DruxReadAhead::Plan() {
  struct Planned {
    PartitionKey key;
    int first;
    int last;
  };
  std::vector<Planned> planned;
  // What the store still holds belongs to files behind the reader, left unread.
  if (m_store) StartStoreWindow();
  for (FString path; m_next < m_count && m_planned - m_read < m_window;) {
    const int32_t k = m_next++;
    DruxFilePlace place;
    if (!m_pathOf(k, &path) || !path.IsDruxPath() || !FindDruxFile(path, &place)) continue;
    if (!m_chosen) ChooseStore(place.drive);
    if (m_store && !IntoStoreWindow(place)) {
      m_next = k;
      break;
    }
    m_bytes[size_t(k)] = place.size;
    m_planned += place.size;
    const std::unique_ptr<DruxBlockMap> map = DruxBlockMap::Make(place);
    for (int32_t r = 0; map && r < map->RunCount(); ++r) {
      const DruxBlockMap::Run run = map->RunAt(r);
      planned.push_back(Planned{PartitionKey(place.drive, place.partStart), run.block,
                                run.block + (run.end - run.index) - 1});
    }
  }
  // Partition by partition, in the order they lie on the disc.
  std::stable_sort(planned.begin(), planned.end(),
                   [](const Planned& a, const Planned& b) { return a.key < b.key; });
  std::unique_ptr<DruxBlockSet> wanted(new DruxBlockSet());
  std::vector<CDRange> ranges;
  for (size_t i = 0; i < planned.size();) {
    const PartitionKey key = planned[i].key;
    wanted->Clear();
    for (; i < planned.size() && planned[i].key == key; ++i) {
      wanted->Add(planned[i].first, planned[i].last);
    }
    DruxBlockSet* advised = AdvisedIn(key);
    if (advised == nullptr) continue;
    wanted->Remove(*advised);
    advised->Merge(*wanted);
    if (DruxBlockStore* store = StoreFor(key.first)) {
      store->Fill(key.second, *wanted);
      continue;
    }
    ranges.clear();
    int sweepFirst = -1;
    int sweepLast = -1;
    auto sweep = [&] {
      if (sweepFirst < 0) return;
      // The blocks bridged over are read ahead as well: they count as advised.
      advised->Add(sweepFirst, sweepLast);
      const int64_t at = DruxDisc::BlockByte(key.second, sweepFirst);
      const int64_t size = int64_t(sweepLast - sweepFirst + 1) * kDruxBlockSize;
      // Narrowed to the module's positions only where they fit them.
      if (DruxDisc::FitsInterface(at, size)) ranges.push_back(CDRange{long(at), long(size)});
    };
    wanted->ForEachRun([&](int first, int last) {
      if (sweepFirst >= 0 && first - sweepLast - 1 <= kBridgedGap) {
        sweepLast = last;
        return;
      }
      sweep();
      sweepFirst = first;
      sweepLast = last;
    });
    sweep();
    if (!ranges.empty()) DruxDisc(key.first).WillRead(ranges.data(), int(ranges.size()));
  }
}

}  // namespace Kelvo
