// The entries of a walked tree as path values, checked so that the host text built from one
// names that entry and lies inside the folder it was built from. Names come from listings and
// discs, which are outside input: a disc may hold a volume named ".." or ".".
#pragma once

#include <string_view>

#include "kelvo/FStat.h"
#include "kelvo/FString.h"

namespace Kelvo {

// A name the host reads as just that name: not empty, "." or "..", and free of "\" and "/".
bool IsPlainName(std::string_view name);

// Whether `entry`'s host text names something strictly inside the folder part of `folder`'s:
// it begins with that folder's text and every further component is a plain name.
bool StaysInside(const FString& folder, const FString& entry);

// `folder`, a path that names a folder, with the walk record's relative path appended
// (AppendFStat). False when `folder` names a file, when a name of the record holds a backslash
// (the host text would name another entry) or when the result does not stay inside `folder`.
bool EntryBelow(const FString& folder, const FStat& record, FString* out);

}  // namespace Kelvo
