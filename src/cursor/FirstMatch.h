// Where a new cursor starts: FindFirst and the descent into a subfolder both move a cursor on
// from its first raw entry to its first matching one.
#pragma once

#include "common/WalkFailures.h"
#include "kelvo/FStat.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

// Moves `cursor` (just made, on its first raw entry in `record`) on to its first matching
// entry, noting in `failures` (null: nowhere) every folder it and the cursors it nests cannot
// read. Answers the cursor, or null with the cursor destroyed and the record cleared when no
// entry matches.
FileRef* FirstMatch(FileRef* cursor, FStat* record, WalkFailures* failures);

}  // namespace Kelvo
