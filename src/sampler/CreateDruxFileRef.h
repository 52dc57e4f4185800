// Starting a listing on a sampler disc; FString::FindFirst hands every sampler path here.
#pragma once

#include "kelvo/FString.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

// A cursor owned by the caller, positioned on its first entry (in `record`), or null with an
// empty name.
FileRef* CreateDruxFileRef(const FString& path, FStat* record, bool ignorePartitions, int kind,
                           const char* patterns);

}  // namespace Kelvo
