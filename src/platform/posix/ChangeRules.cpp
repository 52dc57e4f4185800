// The shared rules of the file services: entry status without following links, the folder
// that holds an entry, and the checks the read-only rule and the drive roots ask for.
#include "platform/posix/ChangeRules.h"

#include <fcntl.h>

#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {

bool EntryStatus(const std::string& path, struct stat* out) {
  return Sys::Calls().fstatat(AT_FDCWD, path.c_str(), out, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string WithoutTrailingSlash(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return path.substr(0, end);
}

std::string FolderOf(const std::string& path) {
  const std::string entry = WithoutTrailingSlash(path);
  const size_t slash = entry.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : entry.substr(0, slash);
}

bool FolderTakesChanges(const std::string& path) {
  // A drive's own folder is the drive, no entry: the folder holding it lies outside the drive.
  if (IsDriveFolder(path)) {
    errno = EBUSY;
    return false;
  }
  struct stat folder;
  // Followed through links: the entries change in the folder the path leads to.
  if (Sys::Calls().fstatat(AT_FDCWD, FolderOf(path).c_str(), &folder, 0) != 0) return false;
  return FolderStatusTakesChanges(folder);
}

bool FolderStatusTakesChanges(const struct stat& folder) {
  if (!S_ISDIR(folder.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  if ((folder.st_mode & S_IWUSR) == 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool IsDriveFolder(const std::string& path) {
  const std::string entry = WithoutTrailingSlash(path);
  for (const std::string& folder : LiveDriveFolders()) {
    if (!folder.empty() && folder == entry) return true;
  }
  return false;
}

}  // namespace Platform
}  // namespace Kelvo
