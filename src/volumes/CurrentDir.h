// Reading and changing the process's current directory in host syntax.
#pragma once

namespace Kelvo {

// The current directory in host syntax with one "\" appended (C:\Work\, and C:\\ for the
// root), so that a path value parsed from it ends in a folder. Read completely whatever its
// length. Null when it cannot be had. The caller frees the text.
char* GetCurrentDirText();

// Changes to the host-syntax folder `text`; a trailing "\" other than the text's first is
// dropped first. False when the host refuses, and for a null text or one of 1024 characters or
// more.
bool ChangeCurrentDir(const char* text);

}  // namespace Kelvo
