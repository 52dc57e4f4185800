// Chain table lookups in stretches that grow while the chain runs through consecutive blocks.
#include "sampler/DruxChain.h"

#include <algorithm>

namespace Kelvo {

namespace {

// Entries read at a lookup that does not continue the stretch held: enough for a short run,
// small enough that a scattered chain reads little it does not use.
constexpr int kFirstSpan = 16;
constexpr int kBlockNumbers = 65536;

}  // namespace

bool DruxChain::Load(uint16_t first, int count) {
  const int64_t at = int64_t(m_partStart) * kDruxSectorSize + int64_t(DruxLayout::kPartChainTable) +
                     2 * int64_t(first);
  m_count = 0;
  if (!m_disc.ReadBytes(at, 2 * int64_t(count), m_entries, 1)) return false;
  m_first = first;
  m_count = count;
  return true;
}

bool DruxChain::LoadFor(uint16_t block, int ahead) {
  // A lookup just past the stretch held means the chain runs on through consecutive blocks:
  // the next stretch is twice as long.
  const bool continues = m_count > 0 && block == m_first + m_count;
  m_span = continues ? std::min(2 * m_span, kSpan) : kFirstSpan;
  const int count = std::max(1, std::min({m_span, ahead, kBlockNumbers - block}));
  // A stretch that cannot be read whole (it may run past the end of the disc) gives way to the
  // one entry asked for.
  return Load(block, count) || (count > 1 && Load(block, 1));
}

}  // namespace Kelvo
