// The real system calls behind the host layer's patchable table.
#include "platform/posix/Syscalls.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Kelvo {
namespace Sys {
namespace {

int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealIoctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}
int RealStatx(int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
  return ::statx(dirfd, path, flags, mask, out);
}
int RealRenameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                  unsigned flags) {
  return ::renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}
int RealEventfd(unsigned initial, int flags) { return ::eventfd(initial, flags); }
int RealDladdr(const void* address, Dl_info* out) { return ::dladdr(address, out); }
ssize_t RealCopyFileRange(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t count,
                          unsigned flags) {
  return ::copy_file_range(fdIn, offIn, fdOut, offOut, count, flags);
}

// Laid out by hand, so that entries added at the end leave the lines above them as they are.
// clang-format off
const Table kReal = {
    RealOpen,  ::close,   ::read,      ::write,       ::pread,           ::pwrite,      ::fstat,
    ::fstatat, RealStatx, ::access,    RealIoctl,     ::opendir,         ::readdir,     ::closedir,
    ::mkdir,   ::rmdir,   ::unlink,    RealRenameat2, RealCopyFileRange, ::fchmod,      ::futimens,
    ::fsync,   ::statvfs, ::getcwd,    ::chdir,       ::fopen,           ::localtime_r, ::dlopen,
    ::dlsym,   ::dlclose, ::ftruncate, ::fdopen,      ::realpath,        RealEventfd,   RealDladdr,
    // Disc reads.
    ::preadv2, ::posix_fadvise,
};
// clang-format on

}  // namespace

Table& Calls() {
  static Table table = kReal;
  return table;
}

const Table& RealCalls() { return kReal; }

}  // namespace Sys
}  // namespace Kelvo
