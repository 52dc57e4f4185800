// Read-ahead advice for the ranges a read is about to take, skipped when they are cached.
#include "disc/ReadAhead.h"

#include <algorithm>
#include <memory>
#include <new>

#include "disc/BackgroundSweep.h"

namespace Kelvo {

namespace {

// The kernel reads ahead at most its read-ahead window (or the device's largest request, when
// that is larger) on one piece of advice, and drops the rest: longer ranges go in pieces of
// the smallest usual window.
constexpr uint64_t kAdvicePiece = 128 * 1024;
// Ranges at least this long (a paste's sweep of a partition) are read ahead by reading them,
// in pieces of kSweepPiece: the kernel's own read-ahead then fills the page cache in large
// folios, where advice fills it a page at a time, which costs more than copying the bytes
// once into a scratch buffer, and makes every later read of them slower too.
constexpr uint64_t kSweepRange = 1024 * 1024;
constexpr uint64_t kSweepPiece = BackgroundSweep::kPiece;

}  // namespace

void WillNeedUnlessCached(const std::vector<FileRange>& ranges, BackgroundSweep* sweep) {
  if (ranges.empty()) return;
  const FileRange& first = ranges.front();
  const FileRange& last = ranges.back();
  // The first byte and the very last: one long range may start where the reads before it left
  // pages and still lie on the medium everywhere else.
  if (first.file->Cached(first.offset) && last.file->Cached(last.offset + last.size - 1)) return;
  std::unique_ptr<char[]> scratch;
  for (const FileRange& range : ranges) {
    if (range.size >= kSweepRange && sweep && range.file == &sweep->File() &&
        sweep->Add(range.offset, range.size)) {
      continue;
    }
    if (range.size >= kSweepRange && !scratch) scratch.reset(new (std::nothrow) char[kSweepPiece]);
    uint64_t swept = 0;
    // After a failed read the rest is only advised: a damaged medium is slow to fail, and the
    // range may take in blocks no one reads.
    while (range.size >= kSweepRange && scratch && swept < range.size &&
           range.file->ReadAt(range.offset + swept,
                              size_t(std::min(kSweepPiece, range.size - swept)), scratch.get())) {
      swept += std::min(kSweepPiece, range.size - swept);
    }
    for (uint64_t at = swept; at < range.size; at += kAdvicePiece) {
      range.file->WillNeed(range.offset + at, std::min(kAdvicePiece, range.size - at));
    }
  }
}

}  // namespace Kelvo
