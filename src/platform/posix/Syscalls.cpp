// The process's one system-call table, filled with the real calls entry by entry.
#include "platform/posix/Syscalls.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/DiscSlots.h"
#include "platform/HostServices.h"

namespace Kelvo {
namespace Sys {
namespace {

// Wrappers for calls whose libc declarations do not match their entries (variadic, or
// declared with other integer types).
int RealOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RealOpenat(int dirfd, const char* path, int flags, mode_t mode) {
  return ::openat(dirfd, path, flags, mode);
}
// glibc has no wrapper for openat2.
int RealOpenat2(int dirfd, const char* path, struct open_how* how, size_t size) {
  return static_cast<int>(::syscall(SYS_openat2, dirfd, path, how, size));
}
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
int RealFcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int RealDladdr(const void* address, Dl_info* out) { return ::dladdr(address, out); }
ssize_t RealCopyFileRange(int fdIn, off_t* offIn, int fdOut, off_t* offOut, size_t count,
                          unsigned flags) {
  return ::copy_file_range(fdIn, offIn, fdOut, offOut, count, flags);
}

// Filled by name, so that the order of the entries in the header never matters here. The
// result is a constant, ready before any static constructor asks for the table.
constexpr Table RealTable() {
  Table t{};
  t.open = RealOpen;
  t.close = ::close;
  t.read = ::read;
  t.write = ::write;
  t.pread = ::pread;
  t.pwrite = ::pwrite;
  t.lseek = ::lseek;
  t.fstat = ::fstat;
  t.fstatat = ::fstatat;
  t.statx = RealStatx;
  t.access = ::access;
  t.ioctl = RealIoctl;
  t.opendir = ::opendir;
  t.readdir = ::readdir;
  t.closedir = ::closedir;
  t.mkdir = ::mkdir;
  t.rmdir = ::rmdir;
  t.unlink = ::unlink;
  t.renameat2 = RealRenameat2;
  t.copy_file_range = RealCopyFileRange;
  t.sendfile = ::sendfile;
  t.fchmod = ::fchmod;
  t.futimens = ::futimens;
  t.fsync = ::fsync;
  t.statvfs = ::statvfs;
  t.getcwd = ::getcwd;
  t.chdir = ::chdir;
  t.fopencookie = ::fopencookie;
  t.localtime_r = ::localtime_r;
  t.dlopen = ::dlopen;
  t.dlsym = ::dlsym;
  t.dlclose = ::dlclose;
  t.ftruncate = ::ftruncate;
  t.fcntl = RealFcntl;
  t.realpath = ::realpath;
  t.readlink = ::readlink;
  t.eventfd = RealEventfd;
  t.dladdr = RealDladdr;
  t.linkat = ::linkat;
  t.fchmodat = ::fchmodat;
  t.openat = RealOpenat;
  t.openat2 = RealOpenat2;
  t.unlinkat = ::unlinkat;
  t.mkdirat = ::mkdirat;
  t.preadv2 = ::preadv2;
  t.posix_fadvise = ::posix_fadvise;
  t.clock_gettime = ::clock_gettime;
  t.epoll_create1 = ::epoll_create1;
  t.epoll_ctl = ::epoll_ctl;
  t.timerfd_create = ::timerfd_create;
  t.timerfd_settime = ::timerfd_settime;
  t.flock = ::flock;
  t.fdopendir = ::fdopendir;
  t.pipe2 = ::pipe2;
  t.splice = ::splice;
  t.fstatfs = ::fstatfs;
  t.getpid = ::getpid;
  t.fallocate = ::fallocate;
  return t;
}

constexpr Table kReal = RealTable();

// The one table; a constant initial value, so no load-time code can see it unfilled.
Table table = kReal;

}  // namespace

Table& Calls() { return table; }

const Table& RealCalls() { return kReal; }

}  // namespace Sys

const Sys::Table* HostService::SystemCallTable() { return &Sys::Calls(); }

}  // namespace Kelvo
