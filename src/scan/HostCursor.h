// Opening a host cursor on a folder text: the first raw entry of the folder and its cursor.
#pragma once

#include "kelvo/FileRef.h"

namespace Kelvo {

// Lists the host folder `folder` (a rendering ending in "\"), writing its first raw entry into
// `record`. Takes `folder` over on success; on failure frees it and answers null. A folder text
// of more than 1022 characters is refused.
FileRef* OpenHostCursor(char* folder, FStat* record, int kind, const char* patterns);

}  // namespace Kelvo
