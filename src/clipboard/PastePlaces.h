// Where one selection item goes and where it comes from, and the checks that keep a paste
// inside its target folder and out of its own sources.
#pragma once

#include "kelvo/FString.h"

namespace Kelvo {

// An item ending with "/" names a folder; any other item names a file.
bool IsFolderItem(const char* item);

// Both path values of one item: the target and the source folder, each with the item appended.
struct PastePlaces {
  FString destination;
  FString source;
};

// Forms the places of `item`, pasted from `sourceFolder` into `target`. False, forming nothing
// useful, when the item is to be left out:
//   - it is not a plain relative path: a component that is empty, "." or "..", or that holds
//     a "\" (which the host reads as a separator), would put the destination outside the
//     target or onto the target itself. Names listed from a disc or a host folder are outside
//     input and may be any of these;
//   - its destination lies inside, or is, the folder its first component names in the source
//     (a folder pasted into its own tree): the items of that tree are left out together.
bool FormPastePlaces(const char* item, const FString& target, const FString& sourceFolder,
                     PastePlaces* places);

// Whether two path values name the same file in the host's rule: drive letters without regard
// to case, every other component exactly.
bool SameFile(const FString& a, const FString& b);

}  // namespace Kelvo
