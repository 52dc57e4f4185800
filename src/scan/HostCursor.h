// Opening a host cursor on a folder text: the first raw entry of the folder and its cursor.
#pragma once

#include "common/WalkFailures.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

// Lists the host folder `folder` (a rendering ending in "\"), writing its first raw entry into
// `record`. Takes `folder` over on success; on failure frees it and answers null. A folder text
// of more than 1022 characters is refused. A folder that cannot be listed is noted in
// `failures` (when given), except one that is not there while `missingIsEmpty` holds (a folder
// removed since its parent was listed holds nothing).
FileRef* OpenHostCursor(char* folder, FStat* record, int kind, const char* patterns,
                        WalkFailures* failures, bool missingIsEmpty);

}  // namespace Kelvo
