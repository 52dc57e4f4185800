// File copies through a pipe of their own, on file systems whose kernel copy is a plain copy
// through the page cache anyway: the kernel's copy moves 64 KiB at a time through a small pipe
// of its own, and a larger pipe writes the destination in larger pieces.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace Kelvo {
namespace Platform {

// How copies onto a file system go fastest: the kernel's copy; an own pipe; or an own pipe
// into room taken at once, where the file system would otherwise reserve each block as it is
// written (ext4's delayed allocation).
enum class CopyPlan { kKernelCopy, kOwnPipe, kOwnPipeIntoRoom };

// The plan for the file system that holds the open file `fd`, on `device`. Each thread asks
// the file system (a costly call on ext4, which sums its free counts) only when the device
// differs from the one it asked about last.
CopyPlan PlanCopiesOnto(int fd, dev_t device);

// Moves up to `count` bytes from `in`'s position to `out`'s through this thread's pipe, like
// copy_file_range: the bytes moved (0 at the end of `in`), or -1 with errno. EINVAL or ENOSYS
// with nothing moved says only that this way does not serve these files (or that no pipe could
// be had); any other failure may have taken bytes from `in` that never reached `out`.
ssize_t CopyThroughPipe(int in, int out, size_t count);

}  // namespace Platform
}  // namespace Kelvo
