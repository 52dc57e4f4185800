// Opening a cursor of the kind a path needs, with a place to note the folders it cannot read.
#pragma once

#include "common/WalkFailures.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

// FString::FindFirst, with every folder the cursor and the cursors it nests cannot read noted
// in `failures` (null: nowhere), the folder `path` names included. `nested`: the folder was
// found by the walk, so a host folder that is gone by now was removed and holds nothing.
FileRef* OpenCursor(const FString& path, FStat* record, int kind, const char* patterns,
                    WalkFailures* failures, bool nested);

}  // namespace Kelvo
