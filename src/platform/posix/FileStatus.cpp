// The file services: FOpen with the read-only rule, Stat, Access and LocalTime64.
#include "platform/posix/FileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/HostServices.h"
#include "platform/Status.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/HostStream.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

uint32_t HostMode(mode_t mode) {
  uint32_t bits = 0;
  if (S_ISDIR(mode)) bits |= OS::kModeFolder;
  if (S_ISREG(mode)) bits |= OS::kModeRegular;
  if (mode & S_IWUSR) bits |= OS::kModeWrite;
  return bits;
}

// The open flags of a stdio mode text; false for a text stdio would refuse.
bool OpenFlags(const char* mode, int* flags) {
  int access;
  switch (mode[0]) {
    case 'r':
      access = 0;
      *flags = 0;
      break;
    case 'w':
      access = 1;
      *flags = O_CREAT | O_TRUNC;
      break;
    case 'a':
      access = 1;
      *flags = O_CREAT | O_APPEND;
      break;
    default:
      return false;
  }
  bool update = false;
  for (const char* c = mode + 1; *c != '\0' && *c != ','; ++c) {
    if (*c == '+') update = true;
    if (*c == 'x') *flags |= O_EXCL;
  }
  if (update) {
    *flags |= O_RDWR;
  } else {
    *flags |= access == 0 ? O_RDONLY : O_WRONLY;
  }
  *flags |= O_CLOEXEC;
  return true;
}

// OpenHostPath following a last link, telling in `created` whether the open made the file: a
// file that exists is never reported as made, also when it appears while the open runs.
int OpenOrCreate(const char* hostPath, int flags, bool* created) {
  *created = false;
  if (!(flags & O_CREAT)) return OpenHostPath(hostPath, flags, 0666, LastLink::kFollow);
  const int made = OpenHostPath(hostPath, flags | O_EXCL, 0666, LastLink::kFollow);
  if (made >= 0 || errno != EEXIST) {
    *created = made >= 0;
    return made;
  }
  // An existing name, or a link, whose target the plain create may still make.
  return OpenHostPath(hostPath, flags, 0666, LastLink::kFollow);
}

}  // namespace

bool StatusOf(const std::string& path, bool followLinks, OS::Stat64* out) {
  return StatusAt(AT_FDCWD, path.c_str(), followLinks, out);
}

bool StatusAt(int folderFd, const char* name, bool followLinks, OS::Stat64* out) {
  struct statx status;
  const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
  if (Sys::Calls().statx(folderFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &status) == 0) {
    out->mode = HostMode(status.stx_mode);
    out->ctime =
        (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_ctime.tv_sec;
    out->atime = status.stx_atime.tv_sec;
    out->mtime = status.stx_mtime.tv_sec;
    out->size = static_cast<int64_t>(status.stx_size);
    return true;
  }
  if (errno != ENOSYS) return false;
  // Kernels (or sandboxes) without statx: no birth time, the change time stands in.
  struct stat plain;
  if (Sys::Calls().fstatat(folderFd, name, &plain, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  out->mode = HostMode(plain.st_mode);
  out->ctime = plain.st_ctime;
  out->atime = plain.st_atime;
  out->mtime = plain.st_mtime;
  out->size = static_cast<int64_t>(plain.st_size);
  return true;
}

}  // namespace Platform

FILE* HostService::FOpen(const char* hostPath, const char* mode) {
  int flags;
  if (mode == nullptr || !Platform::OpenFlags(mode, &flags)) {
    errno = EINVAL;
    return nullptr;
  }
  const Sys::Table& sys = Sys::Calls();
  const bool writes = (flags & O_ACCMODE) != O_RDONLY;
  // Truncation waits until the read-only check has passed and the stream is made, so a
  // refused or failed open changes nothing. Opening without waiting and never as a terminal:
  // a FIFO (or a device) is refused below, not waited on.
  bool created = false;
  const int fd =
      Platform::OpenOrCreate(hostPath, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY, &created);
  if (fd < 0) return nullptr;
  struct stat status;
  int error = 0;
  if (sys.fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;  // a folder is no file, also for reading
  } else if (!S_ISREG(status.st_mode)) {
    error = EINVAL;  // FIFOs, sockets and devices are no files of a drive
  } else if (writes && (status.st_mode & S_IWUSR) == 0) {
    error = EACCES;  // read-only whatever the privileges
  } else {
    // The stream reads and writes as a plain file does: it waits for the disk.
    const int opened = sys.fcntl(fd, F_GETFL, 0);
    if (opened < 0 || sys.fcntl(fd, F_SETFL, opened & ~O_NONBLOCK) != 0) error = errno;
  }
  FILE* stream = error == 0 ? Platform::OpenHostStream(fd, flags) : nullptr;
  if (stream == nullptr) {
    if (error == 0) error = errno;
    sys.close(fd);
    // A file this open made goes again: a failed open leaves the folder as it was.
    if (created) HostService::DeleteFileA(hostPath);
    errno = error;
    return nullptr;
  }
  if ((flags & O_TRUNC) && !created && sys.ftruncate(fd, 0) != 0) {
    error = errno;
    std::fclose(stream);  // closes the descriptor
    errno = error;
    return nullptr;
  }
  return stream;
}

int HostService::Stat(const char* hostPath, Stat64* out) {
  std::string path;
  if (out == nullptr || !Platform::ResolveHostPath(hostPath, &path, Platform::LastLink::kFollow)) {
    return -1;
  }
  return Platform::StatusOf(path, true, out) ? 0 : -1;
}

int HostService::Access(const char* hostPath, int mode) {
  constexpr int kWrite = 2, kRead = 4;
  if (mode & ~(kWrite | kRead)) {
    errno = EINVAL;
    return -1;
  }
  std::string path;
  if (!Platform::ResolveHostPath(hostPath, &path, Platform::LastLink::kFollow)) return -1;
  Stat64 status;
  if (!Platform::StatusOf(path, true, &status)) return -1;
  if ((mode & kWrite) && !(status.mode & kModeWrite)) {
    errno = EACCES;
    return -1;
  }
  const int wanted = ((mode & kWrite) ? W_OK : 0) | ((mode & kRead) ? R_OK : 0);
  return wanted == 0 ? 0 : Sys::Calls().access(path.c_str(), wanted);
}

bool HostService::LocalTime64(int64_t seconds, struct tm* out) {
  // The host run time converts up to the end of the year 3000.
  constexpr int64_t kLastSecond = 32535215999;
  if (out == nullptr || seconds < 0 || seconds > kLastSecond) return false;
  const time_t value = static_cast<time_t>(seconds);
  return Sys::Calls().localtime_r(&value, out) != nullptr;
}

}  // namespace Kelvo
