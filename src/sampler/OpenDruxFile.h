// Opening a file on a sampler disc by its path; FString::Open hands every sampler path here.
#pragma once

#include "kelvo/FString.h"
#include "kelvo/File.h"

namespace Kelvo {

// A new open DruxFile owned by the caller, or null.
File* OpenDruxFile(const FString& path);

}  // namespace Kelvo
