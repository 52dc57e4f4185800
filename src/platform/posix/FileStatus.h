// The status of one POSIX path in the host's terms (mode bits, three 64-bit times, size),
// shared by the status services and the listing.
#pragma once

#include <string>

#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

// Fills `out` from statx (birth time when the file system keeps one, else the change time).
// With `followLinks` false a symbolic link answers its own status. False, errno set, on
// failure; `out` is then untouched.
bool StatusOf(const std::string& path, bool followLinks, OS::Stat64* out);
// The same for `name` inside the open folder `folderFd` (AT_FDCWD: the current directory).
bool StatusAt(int folderFd, const char* name, bool followLinks, OS::Stat64* out);

}  // namespace Platform
}  // namespace Kelvo
