// The byte ranges of a file that a damaged disc lost, worked out from the sectors of its chain,
// and their text: one rule for check, image and extract.
#pragma once

#include <kelvo/DiscSectors.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelvoTool {

// Bytes [first, last] of a file.
struct ByteRange {
  uint64_t first;
  uint64_t last;
};

// The bytes of a file of `bytes` bytes, stored in the sectors of `runs` in file order, that lie
// in a sector `lost` says is lost; the bytes past the runs' end (a chain that broke off) are
// lost too. Touching ranges are joined.
std::vector<ByteRange> LostByteRanges(const std::vector<Kelvo::DruxSectorRun>& runs, uint64_t bytes,
                                      const std::function<bool(uint32_t sector)>& lost);

// The bytes of `runs` that hold a file of `bytes` bytes: fewer than `bytes` when its chain
// broke off.
uint64_t BytesInRuns(const std::vector<Kelvo::DruxSectorRun>& runs, uint64_t bytes);

// Ranges as "0-8191, 16384-20000".
std::string RangesText(const std::vector<ByteRange>& ranges);

}  // namespace KelvoTool
