// The entry-name conventions of the enumeration records, shared by the cursors and the scan.
#pragma once

#include <cstddef>
#include <cstring>

#include "kelvo/FStat.h"

namespace Kelvo {

// The record after a failed or refused step: no attributes, all name characters 0.
inline void ClearEntry(FStat* record) {
  record->attrib = 0;
  std::memset(record->name, 0, sizeof record->name);
}

// Appends the "/" that marks a folder name. A folder whose name cannot take it is refused:
// the entry is cleared, so it is neither reported nor descended into.
inline void MarkFolderName(FStat* record) {
  if (!record->IsDir()) return;
  const size_t length = strnlen(record->name, sizeof record->name);
  if (length + 1 >= sizeof record->name) {
    ClearEntry(record);
    return;
  }
  record->name[length] = '/';
  record->name[length + 1] = '\0';
}

}  // namespace Kelvo
