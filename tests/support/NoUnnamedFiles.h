// A replacement of the system-call table's openat for a file system that makes no unnamed
// files (O_TMPFILE fails with EOPNOTSUPP); every other open is the real one.
#pragma once

#include <fcntl.h>

#include <cerrno>

#include "platform/posix/Syscalls.h"

namespace KelvoTest {

inline int OpenWithoutUnnamedFiles(int folder, const char* path, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return Kelvo::Sys::RealCalls().openat(folder, path, flags, mode);
}

}  // namespace KelvoTest
