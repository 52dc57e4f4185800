// Host files as stdio streams whose reads, writes, seeks and close go through the system-call
// table, so that a test can fail any of them (ENOSPC at the Nth write) and the caller sees it
// as stdio reports it: a short count, ferror, and a failing fflush/fclose.
#pragma once

#include <cstdio>

namespace Kelvo {
namespace Platform {

// A buffered stream over `fd`, which was opened with `openFlags`: it reads and writes as their
// access mode allows, and appends with O_APPEND, positioned as fopen positions its streams.
// From here on the stream owns the descriptor and closes it at fclose. Null, errno set, when no
// stream can be had; the descriptor is then still the caller's.
FILE* OpenHostStream(int fd, int openFlags);

}  // namespace Platform
}  // namespace Kelvo
