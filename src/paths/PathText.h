// Text routines of the path module: counting and taking "/"-closed components, collapsing
// separator runs, and owned copies made with malloc (released with free).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo {

// Number of "/" in `text`; 0 for null.
int CountComponents(const char* text);

// When `text` holds a "/", stores in `target` an owned copy of the characters before it
// (possibly empty) and answers the position after it. Otherwise answers null, storing nothing.
const char* TakeComponent(char*& target, const char* text);

// Stores the position of every "/" in [from, end) in `slashes`, which has room for one per
// character, and answers how many there are.
int32_t FindSlashes(char* from, const char* end, char** slashes);

// Folds ".." folder names: each one after the first name goes, with the name before it, and the
// rest move down. A ".." at index 0 stops the folding at once and answers false. With `owned`
// the names that go are released with free.
bool FoldParentNames(char** names, int32_t& count, bool owned);

// Drops in place every "/" directly followed by another "/" (backslashes never collapse, so a
// doubled one survives), and turns every "\" into "/", in one pass.
void CollapseSlashesToUnix(char* text);

// Every "\" becomes "/", then slash runs collapse: any run of either separator becomes one "/".
void UnifySeparators(char* text);

// CopyText for the path value, whose edits have no failure answer: the process stops when
// memory runs out.
char* DupText(const char* text, size_t length);
char* DupText(const char* text);

// malloc/realloc that stop the process when the heap is exhausted: writing through a null
// pointer would be worse, and no caller can report the failure.
void* CheckedMalloc(size_t size);
void* CheckedRealloc(void* block, size_t size);

}  // namespace Kelvo
