// FString::GetSize: a file's size, or the sum over a folder's whole tree.
#include <cstdint>
#include <limits>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"

namespace Kelvo {

int64_t FString::GetSize() const {
  FStat record;
  if (isFile()) return Stat(&record) != nullptr ? record.size : 0;
  int64_t total = 0;
  FScan scan(*this, &record, 7, "*");
  while (const FStat* entry = scan.Next()) {
    // Sparse files can claim more than 64 bits can add up; the sum stops at the largest value.
    if (__builtin_add_overflow(total, entry->size, &total)) {
      total = std::numeric_limits<int64_t>::max();
    }
  }
  // A sum that leaves out an unread folder would pass for the tree's size; a folder that is
  // not there measures nothing.
  if (scan.Failed()) return Exists() ? -1 : 0;
  return total;
}

}  // namespace Kelvo
