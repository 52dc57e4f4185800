// The scatter-read vector of the disc sources: POSIX's own struct iovec, and one of the same
// shape where the host has none (Windows).
#pragma once

#ifdef _WIN32
#include <cstddef>

struct iovec {
  void* iov_base;
  size_t iov_len;
};
#else
#include <sys/uio.h>
#endif
