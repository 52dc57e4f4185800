// The entry-name conventions of the enumeration records, shared by the cursors and the scan.
#pragma once

#include <cstddef>
#include <cstring>

#include "kelvo/FStat.h"

namespace Kelvo {

// The length of a name in its buffer: the whole buffer when it holds no NUL.
inline size_t NameLength(const char* name) { return strnlen(name, sizeof FStat::name); }

// Empties a name that reads all zeros past its text: only the text's bytes are cleared.
inline void ClearNameText(char* name) { std::memset(name, 0, NameLength(name)); }

// The record after a failed or refused step: no attributes, all name characters 0.
inline void ClearEntry(FStat* record) {
  record->attrib = 0;
  std::memset(record->name, 0, sizeof record->name);
}

// Appends the "/" that marks a folder name. A folder whose name cannot take it is refused:
// the entry is cleared, so it is neither reported nor descended into.
inline void MarkFolderName(FStat* record) {
  if (!record->IsDir()) return;
  const size_t length = NameLength(record->name);
  if (length + 1 >= sizeof record->name) {
    ClearEntry(record);
    return;
  }
  record->name[length] = '/';
  record->name[length + 1] = '\0';
}

}  // namespace Kelvo
