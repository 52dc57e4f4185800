// The advice of a file's blocks at its open, in batches of ranges sorted by position.
#include "sampler/DruxAdvice.h"

#include "sampler/DruxDisc.h"

namespace Kelvo {

namespace {

// Ranges handed to the module in one piece of advice.
constexpr int kAdviceRanges = 128;
// Runs of blocks at least this long are left to the kernel's own read-ahead, which follows a
// file read along them; advice there would only delay the first read.
constexpr int64_t kLongRun = 128 * 1024;

// Hands the ranges of short runs to the module in batches, in the order given.
class AdviceBatch {
 public:
  AdviceBatch(const DruxDisc& disc, int32_t partStart) : m_disc(disc), m_partStart(partStart) {}
  ~AdviceBatch() {
    if (m_ready > 0) m_disc.WillRead(m_ranges, m_ready);
  }
  // Blocks first .. last; false, adding nothing, for a long run.
  bool Add(int first, int last) {
    const int64_t size = int64_t(last - first + 1) * kDruxBlockSize;
    if (size >= kLongRun) return false;
    m_ranges[m_ready].offset = long(DruxDisc::BlockByte(m_partStart, first));
    m_ranges[m_ready].size = long(size);
    if (++m_ready == kAdviceRanges) {
      m_disc.WillRead(m_ranges, m_ready);
      m_ready = 0;
    }
    return true;
  }

 private:
  const DruxDisc& m_disc;
  int32_t m_partStart;
  CDRange m_ranges[kAdviceRanges];
  int m_ready = 0;
};

}  // namespace

// Runs that already come in disc order, apart from one another, are the ranges; others go
// through a set of block numbers, whose sweep gives them sorted, merged and each once (a chain
// that cycles names some twice).
void AdviseBlocks(const DruxFilePlace& place, const DruxBlockMap& map, DruxBlockSet* advised) {
  const int32_t count = map.RunCount();
  if (count <= 0) return;
  auto lastOf = [&](int32_t r) {
    const DruxBlockMap::Run run = map.RunAt(r);
    return run.block + (run.end - run.index) - 1;
  };
  const DruxDisc disc(place.drive);
  AdviceBatch batch(disc, place.partStart);
  bool ascending = advised == nullptr;
  for (int32_t r = 1; r < count && ascending; ++r)
    ascending = map.RunAt(r).block > lastOf(r - 1) + 1;
  if (ascending) {
    for (int32_t r = 0; r < count; ++r) batch.Add(map.RunAt(r).block, lastOf(r));
    return;
  }
  DruxBlockSet wanted;
  for (int32_t r = 0; r < count; ++r) wanted.Add(map.RunAt(r).block, lastOf(r));
  if (advised != nullptr) wanted.Remove(*advised);
  wanted.ForEachRun([&](int first, int last) {
    if (batch.Add(first, last) && advised != nullptr) advised->Add(first, last);
  });
}

}  // namespace Kelvo
