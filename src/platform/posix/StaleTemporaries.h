// The locks that tell a live writer's temporary from the leftover of a killed one. A writer
// holds an exclusive flock on its pending file from before it has a name until after it has
// lost it, so a temporary that can be locked belongs to no live process (locks die with their
// process, SIGKILL too) and is removed by the next writer into that folder.
#pragma once

#include <sys/stat.h>

namespace Kelvo {
namespace Platform {

// Takes the writer's lock on `fd` without waiting. False only when another process holds a lock
// on the file (a sweep that is about to remove it); a file system without locks answers true,
// as sweeps cannot lock there either.
bool LockPendingFile(int fd);

// Removes every entry of the temporary names' shape in `folder` (an open descriptor; `status` is
// its status) that is a regular file no process holds locked. Looks at each folder only once per
// process: a leftover is what an earlier run left.
void RemoveStaleTemporaries(int folder, const struct stat& status);

}  // namespace Platform
}  // namespace Kelvo
