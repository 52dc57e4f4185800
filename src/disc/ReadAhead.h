// Read-ahead advice for the byte ranges of disc files that a source is about to read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DiscFile.h"

namespace Kelvo {

class BackgroundSweep;

// A range of bytes of one disc file.
struct FileRange {
  const DiscFile* file;
  uint64_t offset;
  uint64_t size;
};

// Read-ahead advice for `ranges`, skipped when the first and the last byte of them are in the
// page cache already: the reads will then not wait for the medium, and the advice would only
// cost. Ranges of 1 MiB or more are read ahead by reading them (up to a read that fails): those
// of the file of `sweep` on its thread, while the caller goes on; the others before returning.
void WillNeedUnlessCached(const std::vector<FileRange>& ranges, BackgroundSweep* sweep = nullptr);

}  // namespace Kelvo
