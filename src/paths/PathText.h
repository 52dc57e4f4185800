// Text routines of the path module: counting and taking "/"-closed components, folding "..",
// collapsing separator runs, and owned copies made with malloc (released with free).
#pragma once

#include <cstddef>
#include <cstdint>

#include "paths/PathParts.h"

namespace Kelvo {

// Number of "/" in `text`; 0 for null.
int CountComponents(const char* text);

// When `text` holds a "/", stores in `target` the characters before it (possibly none) and
// answers the position after it. Otherwise answers null, storing nothing.
const char* TakeComponent(PathPart& target, const char* text);

// Stores the position of every "/" in [from, end) in `slashes`, which has room for one per
// character, and answers how many there are.
int32_t FindSlashes(const char* from, const char* end, const char** slashes);

// Folds ".." folder names: each one after the first name goes, with the name before it, and the
// rest move down. A ".." at index 0 stops the folding at once and answers false.
bool FoldParentNames(PathPart* names, int32_t& count);

// Drops in place every "/" directly followed by another "/", then turns every "\" into "/", in
// one pass. A "\" never collapses, not even beside a "/", so it keeps an empty folder name.
void CollapseSlashesToUnix(char* text);

// Every "\" becomes "/", then slash runs collapse: any run of either separator becomes one "/".
void UnifySeparators(char* text);

// CopyText that stops the process when memory runs out, for the path value, whose edits have
// no failure answer.
char* CopyTextOrAbort(const char* text, size_t length);
char* CopyTextOrAbort(const char* text);

// malloc that stops the process when the heap is exhausted: writing through a null pointer
// would be worse, and no caller can report the failure.
void* CheckedMalloc(size_t size);

}  // namespace Kelvo
