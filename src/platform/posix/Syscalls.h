// Every system call the POSIX host layer makes goes through this one table, so that a test can
// replace one entry (make the Nth call fail with ENOSPC, EXDEV, EIO, EINTR...) without any
// change to the code that calls it. The table lives in the library; the CD access module is
// handed a pointer to it, so a patched entry reaches the module's reads as well.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/timerfd.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdio>
#include <ctime>

namespace Kelvo {
namespace Sys {

struct Table {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* out);
  int (*fstatat)(int dirfd, const char* path, struct stat* out, int flags);
  int (*statx)(int dirfd, const char* path, int flags, unsigned mask, struct statx* out);
  int (*access)(const char* path, int mode);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  int (*mkdir)(const char* path, mode_t mode);
  int (*rmdir)(const char* path);
  int (*unlink)(const char* path);
  int (*renameat2)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                   unsigned flags);
  ssize_t (*copy_file_range)(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t count,
                             unsigned flags);
  ssize_t (*sendfile)(int fdOut, int fdIn, off_t* offIn, size_t count);
  int (*fchmod)(int fd, mode_t mode);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*fsync)(int fd);
  int (*statvfs)(const char* path, struct statvfs* out);
  char* (*getcwd)(char* buffer, size_t size);
  int (*chdir)(const char* path);
  // A stdio stream whose transfers go to `functions` (host files: see HostStream.h).
  FILE* (*fopencookie)(void* cookie, const char* mode, cookie_io_functions_t functions);
  struct tm* (*localtime_r)(const time_t* seconds, struct tm* out);
  void* (*dlopen)(const char* file, int flags);
  void* (*dlsym)(void* handle, const char* symbol);
  int (*dlclose)(void* handle);
  int (*ftruncate)(int fd, off_t length);
  // Commands whose argument is an int: F_GETFL, F_SETFL, F_DUPFD_CLOEXEC, F_SETPIPE_SZ.
  int (*fcntl)(int fd, int command, int argument);
  char* (*realpath)(const char* path, char* resolved);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*eventfd)(unsigned initial, int flags);
  int (*dladdr)(const void* address, Dl_info* out);
  // The file operations (copy, move, attributes).
  int (*linkat)(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags);
  int (*fchmodat)(int dirfd, const char* path, mode_t mode, int flags);
  int (*openat)(int dirfd, const char* path, int flags, mode_t mode);
  // Opens with the resolution rules of `how` (RESOLVE_BENEATH...); ENOSYS before Linux 5.6.
  int (*openat2)(int dirfd, const char* path, struct open_how* how, size_t size);
  int (*unlinkat)(int dirfd, const char* path, int flags);
  int (*mkdirat)(int dirfd, const char* path, mode_t mode);
  // Disc reads: a run of raw sectors scattered in one call (flags 0) or a look into the page
  // cache (RWF_NOWAIT), and read-ahead advice.
  ssize_t (*preadv2)(int fd, const struct iovec* vectors, int count, off_t offset, int flags);
  int (*posix_fadvise)(int fd, off_t offset, off_t length, int advice);
  // The monotonic clock that paces the polling of optical drives.
  int (*clock_gettime)(clockid_t clock, struct timespec* out);
  // The notice descriptor: one epoll set over the notice queue, udev's monitor and the timer
  // that says when the drives are to be asked again.
  int (*epoll_create1)(int flags);
  int (*epoll_ctl)(int epfd, int op, int fd, struct epoll_event* event);
  int (*timerfd_create)(clockid_t clock, int flags);
  int (*timerfd_settime)(int fd, int flags, const struct itimerspec* value, struct itimerspec* old);
  // Pending files: the lock a writer holds on its temporary for the file's whole life, and the
  // listing of the folder swept for temporaries that no live writer holds.
  int (*flock)(int fd, int operation);
  DIR* (*fdopendir)(int fd);
  // File copies through a pipe of their own: the pipe, the moves into and out of it, the file
  // system of the destination, and the process the pipe was made in.
  int (*pipe2)(int fds[2], int flags);
  ssize_t (*splice)(int fdIn, loff_t* offIn, int fdOut, loff_t* offOut, size_t count,
                    unsigned flags);
  int (*fstatfs)(int fd, struct statfs* out);
  pid_t (*getpid)();
  // Room for a copy taken at once, where that beats allocating it block by block.
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
};

// The table in use, the one of the process. Tests may overwrite entries and must restore them
// (see tests/support/SyscallPatch.h); everything else only reads it.
Table& Calls();

// The real calls, for restoring a patched entry.
const Table& RealCalls();

}  // namespace Sys
}  // namespace Kelvo
