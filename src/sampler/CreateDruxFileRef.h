// Starting a listing on a sampler disc; FString::FindFirst hands every sampler path here.
#pragma once

#include "common/WalkFailures.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

// A cursor owned by the caller, positioned on its first entry (in `record`), or null with an
// empty name. A listing that fails on a read (or for want of memory), rather than finding
// nothing, is noted in `failures` when given.
FileRef* CreateDruxFileRef(const FString& path, FStat* record, bool ignorePartitions, int kind,
                           const char* patterns, WalkFailures* failures);

}  // namespace Kelvo
