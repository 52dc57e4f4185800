// The names of the library's own temporary files: a file written beside its target carries one
// while it is incomplete, where the host cannot keep it unnamed. Both hosts use the same shape,
// so a sweep (and an application listing a folder) can tell them from any other file.
#pragma once

#include <string>

namespace Kelvo {
namespace Platform {

// A fresh name of the shape ".kelvo-<16 hex digits>.part". Only rarely the same as another
// process's: the file is made with an exclusive create all the same.
std::string NewPendingName();
// Whether `name` (a name in a folder, no path) has that shape.
bool IsPendingName(const char* name);

}  // namespace Platform
}  // namespace Kelvo
