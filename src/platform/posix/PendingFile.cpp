// A file written beside its target and given the target's name only when whole; every way out
// short of that closes it and, when it has a name of its own, removes it. A name of its own it
// has only on file systems without unnamed files, or for the moment between its link and the
// rename that replaces a target; all that time it is locked (see StaleTemporaries.h).
#include "platform/posix/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "platform/HostServices.h"
#include "platform/PendingName.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/StaleTemporaries.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kNameTries = 64;
constexpr size_t kRelinkBuffer = size_t(1) << 17;

// Failures that say only that this file system or process cannot make or link unnamed files.
bool UnnamedUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT ||
         error == EPERM;
}

int OpenUnnamed(int folder) {
  return RetryInterrupted(
      [&] { return Sys::Calls().openat(folder, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0666); });
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  Sys::Calls().close(fd);
  errno = error;
}

int OpenNamed(int folder, std::string* temporary) {
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    *temporary = NewPendingName();
    const int fd = RetryInterrupted([&] {
      return Sys::Calls().openat(folder, temporary->c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd < 0 && errno != EEXIST) return fd;
    if (fd < 0) continue;
    // Between the create and the lock a sweep may have taken the file for a leftover: it then
    // holds the lock or has removed the name, and this file is given up for another.
    struct stat status;
    if (LockPendingFile(fd) && Sys::Calls().fstat(fd, &status) == 0 && status.st_nlink > 0) {
      return fd;
    }
    Sys::Calls().close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::unique_ptr<PosixPendingFile> PosixPendingFile::BeginHost(const char* target,
                                                              bool failIfExists) {
  HostEntry entry;
  if (!OpenHostEntry(target, EISDIR, &entry)) return nullptr;
  if (entry.NamedAsFolder()) {
    errno = EISDIR;  // a text that names a folder names no file
    return nullptr;
  }
  return BeginIn(entry.ReleaseFolder(), entry.Name(), failIfExists);
}

std::unique_ptr<PosixPendingFile> PosixPendingFile::Begin(const std::string& target,
                                                          bool failIfExists) {
  // A text that names a folder names no file; a drive's own folder is one, and the folder
  // holding it lies outside the drive.
  if (target.empty() || target.back() == '/' || IsDriveFolder(target)) {
    errno = EISDIR;
    return nullptr;
  }
  const int folder = RetryInterrupted([&] {
    return Sys::Calls().open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  });
  if (folder < 0) return nullptr;
  return BeginIn(folder, target.substr(target.rfind('/') + 1), failIfExists);
}

std::unique_ptr<PosixPendingFile> PosixPendingFile::BeginIn(int folder, const std::string& name,
                                                            bool failIfExists, bool allowUnnamed) {
  const Sys::Table& sys = Sys::Calls();
  struct stat folderStatus;
  if (sys.fstat(folder, &folderStatus) != 0 || !FolderStatusTakesChanges(folderStatus)) {
    CloseKeepingErrno(folder);
    return nullptr;
  }
  struct stat status;
  bool keepMode = false;
  int refusal = 0;
  if (sys.fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(status.st_mode)) {
      refusal = EISDIR;
    } else if (failIfExists) {
      refusal = EEXIST;
    } else if (IsReadOnlyFile(status)) {
      refusal = EACCES;
    }
    keepMode = S_ISREG(status.st_mode);
  } else if (errno != ENOENT) {
    refusal = errno;
  }
  if (refusal != 0) {
    sys.close(folder);
    errno = refusal;
    return nullptr;
  }

  RemoveStaleTemporaries(folder, folderStatus);
  std::string temporary;
  int fd = allowUnnamed ? OpenUnnamed(folder) : -1;
  if (fd < 0 && (!allowUnnamed || UnnamedUnsupported(errno))) fd = OpenNamed(folder, &temporary);
  if (fd < 0) {
    CloseKeepingErrno(folder);
    return nullptr;
  }
  // Made without throwing, so that a file begun is never left behind: the names it copies may
  // find no memory as well as the object itself.
  std::unique_ptr<PosixPendingFile> file;
  try {
    file.reset(
        new PosixPendingFile(folder, name, temporary, fd, failIfExists, folderStatus.st_dev));
  } catch (const std::bad_alloc&) {
  }
  if (!file) {
    sys.close(fd);
    if (!temporary.empty()) sys.unlinkat(folder, temporary.c_str(), 0);
    sys.close(folder);
    errno = ENOMEM;
    return nullptr;
  }
  if (keepMode) {
    file->m_setMode = true;
    file->m_mode = status.st_mode & 07777;
  }
  return file;
}

PosixPendingFile::PosixPendingFile(int folder, const std::string& name,
                                   const std::string& temporary, int fd, bool failIfExists,
                                   dev_t device)
    : m_folder(folder),
      m_name(name),
      m_temporary(temporary),
      m_fd(fd),
      m_failIfExists(failIfExists),
      m_device(device) {}

PosixPendingFile::~PosixPendingFile() {
  if (!m_finished) Discard();
  CloseKeepingErrno(m_folder);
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
  if (m_setMode) {
    // Most files are made with the bits they are to have: a look costs less than a change.
    struct stat made;
    const bool same = sys.fstat(m_fd, &made) == 0 && (made.st_mode & 07777) == m_mode;
    if (!same && RetryInterrupted([&] { return sys.fchmod(m_fd, m_mode); }) != 0) return false;
  }
  if (m_setTime) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, m_modified};
    if (RetryInterrupted([&] { return sys.futimens(m_fd, times); }) != 0) return false;
  }
  if (m_temporary.empty()) {
    // A target that is not there yet takes the file under its own name at once: it never has
    // a temporary name that a kill could leave behind, and needs no lock.
    const LinkResult direct = LinkUnnamed(m_name.c_str());
    if (direct == LinkResult::kUnsupported) return CommitAsNamed();
    if (direct == LinkResult::kLinked) return CloseLinked();
    if (m_failIfExists || errno != EEXIST) return false;
    // A link never replaces: the file takes a temporary name for the rename over the target.
    // Locked first, so that no sweep takes it for a leftover once named; nobody else can reach
    // a file without a name, so the lock cannot be refused.
    LockPendingFile(m_fd);
    LinkResult linked = LinkResult::kFailed;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
      // Named before the link, so that a name once made is always known to Discard.
      m_temporary = NewPendingName();
      linked = LinkUnnamed(m_temporary.c_str());
      if (linked == LinkResult::kLinked) break;
      m_temporary.clear();
      if (linked != LinkResult::kFailed || errno != EEXIST) break;
    }
    if (linked == LinkResult::kUnsupported) return CommitAsNamed();
    if (linked == LinkResult::kFailed) return false;
  }
  return CloseAndRename();
}

bool PosixPendingFile::CloseAndRename() {
  const Sys::Table& sys = Sys::Calls();
  // A second descriptor keeps the lock while the named file is closed and renamed, so no sweep
  // takes it for a leftover in between.
  const int lockHolder = sys.fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  const int fd = m_fd;
  m_fd = -1;
  // Written data can still fail to reach the file system at close (a full disk on NFS).
  bool renamed = sys.close(fd) == 0 || errno == EINTR;
  renamed = renamed && Rename();
  if (lockHolder >= 0) CloseKeepingErrno(lockHolder);
  return renamed;
}

PosixPendingFile::LinkResult PosixPendingFile::LinkUnnamed(const char* name) {
  const Sys::Table& sys = Sys::Calls();
  // AT_EMPTY_PATH takes a privilege; the descriptor's name under /proc does not.
  if (RetryInterrupted([&] { return sys.linkat(m_fd, "", m_folder, name, AT_EMPTY_PATH); }) == 0) {
    return LinkResult::kLinked;
  }
  if (!UnnamedUnsupported(errno)) return LinkResult::kFailed;
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", m_fd);
  if (RetryInterrupted(
          [&] { return sys.linkat(AT_FDCWD, self, m_folder, name, AT_SYMLINK_FOLLOW); }) == 0) {
    return LinkResult::kLinked;
  }
  return UnnamedUnsupported(errno) ? LinkResult::kUnsupported : LinkResult::kFailed;
}

bool PosixPendingFile::CloseLinked() {
  const Sys::Table& sys = Sys::Calls();
  const int fd = m_fd;
  m_fd = -1;
  if (sys.close(fd) == 0 || errno == EINTR) return true;
  // The name is this copy's own, so it goes again with the file it could not complete.
  const int error = errno;
  sys.unlinkat(m_folder, m_name.c_str(), 0);
  errno = error;
  return false;
}

bool PosixPendingFile::CommitAsNamed() {
  const int folder = RetryInterrupted(
      [&] { return Sys::Calls().openat(m_folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (folder < 0) return false;
  std::unique_ptr<PosixPendingFile> named = BeginIn(folder, m_name, m_failIfExists, false);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kRelinkBuffer]);
  if (!named || !buffer) {
    if (named) errno = ENOMEM;
    return false;
  }
  named->m_setMode = m_setMode;
  named->m_mode = m_mode;
  named->m_setTime = m_setTime;
  named->m_modified = m_modified;
  for (off_t at = 0;;) {
    const ssize_t n =
        RetryInterrupted([&] { return Sys::Calls().pread(m_fd, buffer.get(), kRelinkBuffer, at); });
    if (n < 0) return false;
    if (n == 0) break;
    if (!named->Write(buffer.get(), static_cast<size_t>(n))) return false;
    at += n;
  }
  if (!named->Commit()) return false;
  Sys::Calls().close(m_fd);
  m_fd = -1;
  return true;
}

bool PosixPendingFile::Rename() {
  const Sys::Table& sys = Sys::Calls();
  const char* from = m_temporary.c_str();
  const char* to = m_name.c_str();
  if (m_failIfExists) {
    if (RetryInterrupted(
            [&] { return sys.renameat2(m_folder, from, m_folder, to, RENAME_NOREPLACE); }) == 0) {
      return true;
    }
    if (errno != EINVAL) return false;
    // A file system without RENAME_NOREPLACE: a hard link fails just as atomically on an
    // existing name, and the hidden name then goes.
    if (RetryInterrupted([&] { return sys.linkat(m_folder, from, m_folder, to, 0); }) != 0) {
      return false;
    }
    sys.unlinkat(m_folder, from, 0);
    return true;
  }
  // The target may have turned read-only or into a folder while the file was written.
  struct stat existing;
  if (sys.fstatat(m_folder, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (IsReadOnlyFile(existing)) {
      errno = EACCES;
      return false;
    }
  }
  return RetryInterrupted([&] { return sys.renameat2(m_folder, from, m_folder, to, 0); }) == 0;
}

void PosixPendingFile::Discard() {
  const int error = errno;
  if (m_fd >= 0) Sys::Calls().close(m_fd);
  m_fd = -1;
  if (!m_temporary.empty()) Sys::Calls().unlinkat(m_folder, m_temporary.c_str(), 0);
  m_finished = true;
  errno = error;
}

}  // namespace Platform

std::unique_ptr<OS::PendingFile> HostService::BeginPendingFile(const char* target,
                                                               bool failIfExists) {
  return Platform::PosixPendingFile::BeginHost(target, failIfExists);
}

}  // namespace Kelvo
