// Opening a file on a sampler disc by its path; FString::Open hands every sampler path here.
#pragma once

#include "kelvo/DruxFile.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"

namespace Kelvo {

class DruxReadAhead;

// A new open DruxFile owned by the caller, or null. Opening advises the blocks of the file, so
// that a cold medium is read ahead in disc order.
File* OpenDruxFile(const FString& path);
// The same for a file read under the read-ahead plan `ahead` (null: none): only the blocks that
// the plan has not advised are advised, and the plan takes them in.
DruxFile* OpenDruxFile(const FString& path, DruxReadAhead* ahead);
// The same file with its blocks listed; with `advise` false nothing is advised, for a caller
// that advises the blocks of many files at once.
DruxFile* OpenListedDruxFile(const FString& path, bool advise, DruxReadAhead* ahead);

}  // namespace Kelvo
