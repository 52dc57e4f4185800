// A host folder's tree copied into another folder, entry by entry, under the copy callback.
#pragma once

#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"

namespace Kelvo {

// Copies every entry of the tree of the folder `source` into the folder `destination`, in walk
// order (a folder before its contents), asking `info`'s callback first when there is one: 0
// copies the entry, kCopyStop ends the copy at once, anything else skips it. Folders are made
// (one that exists already counts as made), files copied by the overwrite rules of `info`.
// Goes on after a failed entry; true when no entry that was to be copied failed and the walk
// read every folder of the tree.
bool CopyFolderTree(const FString& source, const FString& destination, FSCopyInfo* info);

}  // namespace Kelvo
