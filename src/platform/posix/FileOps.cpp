// The services that change entries: folders made and removed, files deleted and moved, and the
// read-only attribute, each held to the read-only rule whatever the process's privileges.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/CopyFile.h"
#include "platform/posix/FileStatus.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

bool Fail(int error) {
  errno = error;
  return false;
}

// The entry's own status in its folder; `asFolder` as a text ending with a separator, which
// the host follows through a last link.
bool StatusIn(const HostEntry& entry, bool asFolder, struct stat* out) {
  const std::string name = asFolder ? entry.Name() + "/" : entry.Name();
  return Sys::Calls().fstatat(entry.Folder(), name.c_str(), out, AT_SYMLINK_NOFOLLOW) == 0;
}

// FolderTakesChanges for the entry's open folder.
bool FolderTakesChangesIn(const HostEntry& entry) {
  struct stat folder;
  return Sys::Calls().fstat(entry.Folder(), &folder) == 0 && FolderStatusTakesChanges(folder);
}

bool IsBelow(const std::string& folder, const std::string& path) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// A rename that never replaces, on a file system without RENAME_NOREPLACE: a file moves by a
// hard link, which fails on an existing name by itself; a folder after a check of the name.
bool MoveWithoutNoReplace(const std::string& from, const std::string& to, const struct stat& what) {
  const Sys::Table& sys = Sys::Calls();
  struct stat existing;
  if (EntryStatus(to, &existing)) return Fail(EEXIST);
  if (S_ISDIR(what.st_mode)) {
    if (IsBelow(from, to)) return Fail(EINVAL);
    return RetryInterrupted(
               [&] { return sys.renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0); }) == 0;
  }
  if (RetryInterrupted(
          [&] { return sys.linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0); }) != 0) {
    return false;
  }
  if (RetryInterrupted([&] { return sys.unlink(from.c_str()); }) != 0) {
    const int error = errno;
    sys.unlink(to.c_str());
    return Fail(error);
  }
  return true;
}

// A file moved to another file system: copied whole, then the source removed. When the source
// cannot go, neither does it stay twice: the copy is removed again.
bool MoveAcrossFileSystems(const std::string& from, const std::string& to,
                           const struct stat& what) {
  if (!S_ISREG(what.st_mode)) return Fail(EXDEV);
  if (!CopyResolvedFile(from, to, true)) return false;
  if (RetryInterrupted([&] { return Sys::Calls().unlink(from.c_str()); }) == 0) return true;
  const int error = errno;
  Sys::Calls().unlink(to.c_str());
  return Fail(error);
}

}  // namespace
}  // namespace Platform

bool HostService::CreateDirectoryA(const char* hostPath) {
  // A drive's own folder exists.
  Platform::HostEntry entry;
  if (!Platform::OpenHostEntry(hostPath, EEXIST, &entry)) return false;
  struct stat existing;
  if (Platform::StatusIn(entry, false, &existing)) return Platform::Fail(EEXIST);
  if (!Platform::FolderTakesChangesIn(entry)) return false;
  return Platform::RetryInterrupted(
             [&] { return Sys::Calls().mkdirat(entry.Folder(), entry.Name().c_str(), 0777); }) == 0;
}

bool HostService::RemoveDirectoryA(const char* hostPath) {
  Platform::HostEntry entry;
  if (!Platform::OpenHostEntry(hostPath, EBUSY, &entry)) return false;
  struct stat status;
  if (!Platform::StatusIn(entry, false, &status)) return false;
  if (!S_ISDIR(status.st_mode)) return Platform::Fail(ENOTDIR);  // a link to a folder too
  if (!Platform::FolderTakesChangesIn(entry)) return false;
  return Platform::RetryInterrupted([&] {
           return Sys::Calls().unlinkat(entry.Folder(), entry.Name().c_str(), AT_REMOVEDIR);
         }) == 0;
}

bool HostService::DeleteFileA(const char* hostPath) {
  Platform::HostEntry entry;
  if (!Platform::OpenHostEntry(hostPath, EISDIR, &entry)) return false;
  struct stat status;
  // Named with a separator, a link is followed (to a folder, which is refused below).
  if (!Platform::StatusIn(entry, entry.NamedAsFolder(), &status)) return false;
  if (S_ISDIR(status.st_mode)) return Platform::Fail(EISDIR);
  if (Platform::IsReadOnlyFile(status)) return Platform::Fail(EACCES);
  if (!Platform::FolderTakesChangesIn(entry)) return false;
  return Platform::RetryInterrupted(
             [&] { return Sys::Calls().unlinkat(entry.Folder(), entry.Name().c_str(), 0); }) == 0;
}

bool HostService::MoveFileA(const char* source, const char* destination) {
  std::string sourcePath, destinationPath;
  if (!Platform::ResolveHostPath(source, &sourcePath) ||
      !Platform::ResolveHostPath(destination, &destinationPath)) {
    return false;
  }
  const std::string from = Platform::WithoutTrailingSlash(sourcePath);
  const std::string to = Platform::WithoutTrailingSlash(destinationPath);
  struct stat what;
  if (!Platform::EntryStatus(from, &what)) return false;
  // A text ending in a separator names a folder, at either end.
  if ((sourcePath.back() == '/' || destinationPath.back() == '/') && !S_ISDIR(what.st_mode)) {
    return Platform::Fail(ENOTDIR);
  }
  if (Platform::IsDriveFolder(from)) return Platform::Fail(EBUSY);
  if (!Platform::FolderTakesChanges(from) || !Platform::FolderTakesChanges(to)) return false;

  const Sys::Table& sys = Sys::Calls();
  if (Platform::RetryInterrupted([&] {
        return sys.renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      }) == 0) {
    return true;
  }
  if (errno == EXDEV) return Platform::MoveAcrossFileSystems(from, to, what);
  if (errno == EINVAL && !Platform::IsBelow(from, to)) {
    return Platform::MoveWithoutNoReplace(from, to, what);
  }
  return false;
}

uint32_t HostService::GetFileAttributesA(const char* hostPath) {
  std::string path;
  Stat64 status;
  if (!Platform::ResolveHostPath(hostPath, &path) || !Platform::StatusOf(path, false, &status)) {
    return kInvalidFileAttributes;
  }
  return AttribOfMode(status.mode);
}

bool HostService::SetFileAttributesA(const char* hostPath, uint32_t attributes) {
  std::string path;
  if (!Platform::ResolveHostPath(hostPath, &path)) return false;
  struct stat status;
  if (!Platform::EntryStatus(path, &status)) return false;
  if (S_ISLNK(status.st_mode)) return Platform::Fail(EPERM);
  const mode_t mode = (attributes & kAttribReadOnly) ? (status.st_mode & ~mode_t(0222))
                                                     : (status.st_mode | S_IWUSR);
  if (mode == status.st_mode) return true;
  return Platform::RetryInterrupted(
             [&] { return Sys::Calls().fchmodat(AT_FDCWD, path.c_str(), mode & 07777, 0); }) == 0;
}

bool HostService::IsSameOrInside(const char* folderPath, const char* hostPath) {
  std::string folderText, pathText;
  // Both stand for the places they lead to.
  if (!Platform::ResolveHostPath(folderPath, &folderText, Platform::LastLink::kFollow) ||
      !Platform::ResolveHostPath(hostPath, &pathText, Platform::LastLink::kFollow)) {
    return false;
  }
  const std::string folder = Platform::WithoutTrailingSlash(folderText);
  struct stat status;
  if (Sys::Calls().fstatat(AT_FDCWD, folder.c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode)) {
    return false;
  }
  // No link stands on either path any more (what does not exist yet holds none), so the one
  // lies in the other exactly when its text begins with the other's: nothing above the drives
  // need be asked about.
  const std::string path = Platform::WithoutTrailingSlash(pathText);
  return path == folder || Platform::IsBelow(folder == "/" ? "" : folder, path);
}

}  // namespace Kelvo
