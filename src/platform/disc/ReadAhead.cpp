// Read-ahead advice for the ranges a read is about to take, skipped when they are cached.
#include "platform/disc/DiscFile.h"

namespace Kelvo {

void WillNeedUnlessCached(const std::vector<FileRange>& ranges) {
  if (ranges.empty()) return;
  const FileRange& first = ranges.front();
  const FileRange& last = ranges.back();
  if (first.file->Cached(first.offset) && last.file->Cached(last.offset)) return;
  for (const FileRange& range : ranges) range.file->WillNeed(range.offset, range.size);
}

}  // namespace Kelvo
