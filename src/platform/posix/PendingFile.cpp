// A file written beside its target under a hidden name of its own and renamed into place only
// when whole; every way out short of that removes it again.
#include "platform/posix/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>

#include "platform/posix/ChangeRules.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kNameTries = 64;

// A name for the written file. O_EXCL makes any name safe; the counter and the address of a
// static (which differs between processes) only keep clashes rare.
std::string TemporaryName(const std::string& folder) {
  static uint64_t counter = 0;
  static const uint64_t seed = reinterpret_cast<uintptr_t>(&counter) * 0x9E3779B97F4A7C15ull;
  char name[32];
  std::snprintf(name, sizeof name, ".kelvo-%016" PRIx64 ".part", seed + ++counter);
  return (folder == "/" ? folder : folder + "/") + name;
}

}  // namespace

std::unique_ptr<PosixPendingFile> PosixPendingFile::Begin(const std::string& target,
                                                          bool failIfExists) {
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;  // a text that names a folder names no file
    return nullptr;
  }
  struct stat existing;
  bool keepMode = false;
  if (EntryStatus(target, &existing)) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    if (failIfExists) {
      errno = EEXIST;
      return nullptr;
    }
    if (IsReadOnlyFile(existing)) {
      errno = EACCES;
      return nullptr;
    }
    keepMode = S_ISREG(existing.st_mode);
  } else if (errno != ENOENT) {
    return nullptr;
  }
  if (!FolderTakesChanges(target)) return nullptr;

  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::string temporary = TemporaryName(folder);
    const int fd = RetryInterrupted([&] {
      return Sys::Calls().open(temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd >= 0) {
      std::unique_ptr<PosixPendingFile> file(
          new (std::nothrow) PosixPendingFile(target, temporary, fd, failIfExists));
      if (!file) {
        Sys::Calls().close(fd);
        Sys::Calls().unlink(temporary.c_str());
        errno = ENOMEM;
        return nullptr;
      }
      if (keepMode) {
        file->m_setMode = true;
        file->m_mode = existing.st_mode & 07777;
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

PosixPendingFile::PosixPendingFile(const std::string& target, const std::string& temporary, int fd,
                                   bool failIfExists)
    : m_target(target), m_temporary(temporary), m_fd(fd), m_failIfExists(failIfExists) {}

PosixPendingFile::~PosixPendingFile() {
  if (!m_finished) Discard();
}

void PosixPendingFile::TakeStatusOf(const struct stat& source) {
  m_setMode = true;
  m_mode = source.st_mode & 0777;
  m_setTime = true;
  m_modified = source.st_mtim;
}

bool PosixPendingFile::Write(const void* data, size_t size) {
  if (m_finished || m_fd < 0) {
    errno = EBADF;
    return false;
  }
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = RetryInterrupted([&] { return Sys::Calls().write(m_fd, at, size); });
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool PosixPendingFile::Commit() {
  if (m_finished) {
    errno = EINVAL;
    return false;
  }
  if (!Install()) {
    Discard();
    return false;
  }
  m_finished = true;
  return true;
}

bool PosixPendingFile::Install() {
  const Sys::Table& sys = Sys::Calls();
  if (m_setMode && RetryInterrupted([&] { return sys.fchmod(m_fd, m_mode); }) != 0) return false;
  if (m_setTime) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, m_modified};
    if (RetryInterrupted([&] { return sys.futimens(m_fd, times); }) != 0) return false;
  }
  const int fd = m_fd;
  m_fd = -1;
  // Written data can still fail to reach the file system at close (a full disk on NFS).
  if (sys.close(fd) != 0 && errno != EINTR) return false;
  return PutInPlace();
}

bool PosixPendingFile::PutInPlace() {
  const Sys::Table& sys = Sys::Calls();
  const char* from = m_temporary.c_str();
  const char* to = m_target.c_str();
  if (m_failIfExists) {
    if (RetryInterrupted(
            [&] { return sys.renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }) == 0) {
      return true;
    }
    if (errno != EINVAL) return false;
    // A file system without RENAME_NOREPLACE: a hard link fails just as atomically on an
    // existing name, and the hidden name then goes.
    if (RetryInterrupted([&] { return sys.linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }) != 0) {
      return false;
    }
    sys.unlink(from);
    return true;
  }
  // The target may have turned read-only or into a folder while the file was written.
  struct stat existing;
  if (EntryStatus(m_target, &existing)) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (IsReadOnlyFile(existing)) {
      errno = EACCES;
      return false;
    }
  }
  return RetryInterrupted([&] { return sys.renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }) == 0;
}

void PosixPendingFile::Discard() {
  const int error = errno;
  if (m_fd >= 0) Sys::Calls().close(m_fd);
  m_fd = -1;
  Sys::Calls().unlink(m_temporary.c_str());
  m_finished = true;
  errno = error;
}

}  // namespace Platform

std::unique_ptr<OS::PendingFile> OS::PendingFile::Begin(const char* target, bool failIfExists) {
  std::string path;
  if (!Platform::ResolveHostPath(target, &path)) return nullptr;
  return Platform::PosixPendingFile::Begin(path, failIfExists);
}

}  // namespace Kelvo
