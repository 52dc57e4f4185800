// Opening a file on a sampler disc by its path; FString::Open hands every sampler path here.
#pragma once

#include "kelvo/DruxFile.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"

namespace Kelvo {

// A new open DruxFile owned by the caller, or null.
File* OpenDruxFile(const FString& path);
// The same file with its blocks listed; with `advise` false nothing is advised, for a caller
// that advises the blocks of many files at once.
DruxFile* OpenListedDruxFile(const FString& path, bool advise);

}  // namespace Kelvo
