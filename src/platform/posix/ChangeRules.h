// The rules every change to the host's files follows, shared by the file services (and the
// drive roots by the listing): the read-only rule for files and folders, the drive roots that
// stay, and retries after signals.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace Kelvo {
namespace Platform {

// Runs `call` again while it fails with EINTR: a signal is no reason to give up.
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// The status of the entry itself, a link not followed. False, errno set, when there is none.
bool EntryStatus(const std::string& path, struct stat* out);

// `path` without trailing "/" ("/" itself stays).
std::string WithoutTrailingSlash(const std::string& path);

// The folder that holds the entry `path` names ("/" for an entry at the top).
std::string FolderOf(const std::string& path);

// A regular file whose owner-write bit is clear.
inline bool IsReadOnlyFile(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0;
}

// Whether the folder holding `path` may gain or lose entries: it exists (ENOENT), is a folder
// (ENOTDIR) and is not read-only (EACCES), whatever the process's privileges. A drive's own
// folder is in no folder of the drive (EBUSY).
bool FolderTakesChanges(const std::string& path);
// The same rule on a folder's status.
bool FolderStatusTakesChanges(const struct stat& folder);

// Whether `path` is the folder of some folder drive.
bool IsDriveFolder(const std::string& path);

}  // namespace Platform
}  // namespace Kelvo
