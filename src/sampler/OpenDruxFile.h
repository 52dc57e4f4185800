// Opening a file on a sampler disc by its path; FString::Open hands every sampler path here.
#pragma once

#include "kelvo/DruxFile.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "sampler/DruxBlockMap.h"

namespace Kelvo {

class DruxReadAhead;

// Where the file `path` names lies: its partition, first block and size, found through the
// partition headers, the volume table and the volume directory. False when there is no such
// file, or a read fails.
bool FindDruxFile(const FString& path, DruxFilePlace* place);

// A new open DruxFile owned by the caller, or null. Opening follows the file's chain into the
// map of its blocks and advises them, so that a cold medium is read ahead in disc order.
File* OpenDruxFile(const FString& path);
// The same for a file read under the read-ahead plan `ahead` (null: none): only the blocks that
// the plan has not advised are advised, and the plan takes them in.
DruxFile* OpenDruxFile(const FString& path, DruxReadAhead* ahead);

}  // namespace Kelvo
