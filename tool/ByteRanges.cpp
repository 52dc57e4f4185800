// Lost byte ranges from a file's sectors.
#include "ByteRanges.h"

#include <algorithm>

namespace KelvoTool {

namespace {

constexpr uint64_t kSectorBytes = 2048;

// Extends the last range when the new bytes follow it directly: 0-2047 then 2048-4095 becomes
// 0-4095. It looks at the last range only, so calls must come in ascending order.
void AddLost(std::vector<ByteRange>* ranges, uint64_t first, uint64_t last) {
  if (!ranges->empty() && ranges->back().last + 1 == first) {
    ranges->back().last = last;
  } else {
    ranges->push_back(ByteRange{first, last});
  }
}

}  // namespace

std::vector<ByteRange> LostByteRanges(const std::vector<Kelvo::DruxSectorRun>& runs, uint64_t bytes,
                                      const std::function<bool(uint32_t sector)>& lost) {
  std::vector<ByteRange> ranges;
  uint64_t at = 0;
  for (const Kelvo::DruxSectorRun& run : runs) {
    // `at` moves on for whole sectors too, since a byte's place in the file comes from its
    // sector's position in the runs, not from the sector number.
    for (uint32_t s = run.first; s < run.first + run.count && at < bytes; ++s) {
      const uint64_t end = std::min(at + kSectorBytes, bytes);
      if (lost(s)) AddLost(&ranges, at, end - 1);
      at = end;
    }
  }
  // With two sectors for 5000 bytes, 4096-4999 is added here. An empty file never gets to `bytes -
  // 1`, which would wrap around.
  if (at < bytes) AddLost(&ranges, at, bytes - 1);
  return ranges;
}

uint64_t BytesInRuns(const std::vector<Kelvo::DruxSectorRun>& runs, uint64_t bytes) {
  uint64_t sectors = 0;
  for (const Kelvo::DruxSectorRun& run : runs) sectors += run.count;
  return std::min(sectors * kSectorBytes, bytes);
}

std::string RangesText(const std::vector<ByteRange>& ranges) {
  std::string text;
  for (const ByteRange& range : ranges) {
    if (!text.empty()) text += ", ";
    text += std::to_string(range.first) + "-" + std::to_string(range.last);
  }
  return text;
}

}  // namespace KelvoTool
