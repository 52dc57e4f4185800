// Read-ahead advice for the ranges a read is about to take, skipped when they are cached.
#include "disc/ReadAhead.h"

#include <algorithm>

namespace Kelvo {

namespace {

// The kernel reads ahead at most its read-ahead window (or the device's largest request, when
// that is larger) on one piece of advice, and drops the rest: longer ranges go in pieces of
// the smallest usual window.
constexpr uint64_t kAdvicePiece = 128 * 1024;

}  // namespace

void WillNeedUnlessCached(const std::vector<FileRange>& ranges) {
  if (ranges.empty()) return;
  const FileRange& first = ranges.front();
  const FileRange& last = ranges.back();
  // The first byte and the very last: one long range may start where the reads before it left
  // pages and still lie on the medium everywhere else.
  if (first.file->Cached(first.offset) && last.file->Cached(last.offset + last.size - 1)) return;
  for (const FileRange& range : ranges) {
    for (uint64_t at = 0; at < range.size; at += kAdvicePiece) {
      range.file->WillNeed(range.offset + at, std::min(kAdvicePiece, range.size - at));
    }
  }
}

}  // namespace Kelvo
