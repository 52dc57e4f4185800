// Sweeping a folder for temporaries of dead writers: list first, then try each one's lock; the
// name is removed only while the lock is held and the name still leads to the locked file.
#include "platform/posix/StaleTemporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/PendingName.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/StaleTemporariesTestHelper.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The folders swept lately, by device and inode: a run that writes many files into one folder
// lists it once.
constexpr int kRemembered = 32;
struct SweptFolder {
  dev_t device;
  ino_t inode;
};
SweptFolder g_swept[kRemembered];
int g_sweptCount = 0;
int g_sweptNext = 0;

bool SweptAlready(const struct stat& status) {
  for (int i = 0; i < g_sweptCount; ++i) {
    if (g_swept[i].device == status.st_dev && g_swept[i].inode == status.st_ino) return true;
  }
  g_swept[g_sweptNext] = {status.st_dev, status.st_ino};
  g_sweptNext = (g_sweptNext + 1) % kRemembered;
  if (g_sweptCount < kRemembered) ++g_sweptCount;
  return false;
}

std::vector<std::string> PendingNamesIn(int folder) {
  std::vector<std::string> names;
  const Sys::Table& sys = Sys::Calls();
  const int listing = RetryInterrupted(
      [&] { return sys.openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (listing < 0) return names;
  DIR* dir = sys.fdopendir(listing);
  if (dir == nullptr) {
    sys.close(listing);
    return names;
  }
  while (const struct dirent* entry = sys.readdir(dir)) {
    if (IsPendingName(entry->d_name)) names.emplace_back(entry->d_name);
  }
  sys.closedir(dir);
  return names;
}

void RemoveIfStale(int folder, const std::string& name) {
  const Sys::Table& sys = Sys::Calls();
  const int fd = RetryInterrupted([&] {
    return sys.openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  });
  if (fd < 0) return;
  struct stat locked;
  struct stat named;
  // Only a lock taken here proves that no writer holds the file.
  if (sys.fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
      sys.flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      sys.fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
    sys.unlinkat(folder, name.c_str(), 0);
  }
  sys.close(fd);
}

}  // namespace

void ForgetSweptFolders() {
  g_sweptCount = 0;
  g_sweptNext = 0;
}

bool LockPendingFile(int fd) {
  if (Sys::Calls().flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK;
}

void RemoveStaleTemporaries(int folder, const struct stat& status) {
  if (SweptAlready(status)) return;
  const int error = errno;
  try {
    for (const std::string& name : PendingNamesIn(folder)) RemoveIfStale(folder, name);
  } catch (const std::bad_alloc&) {
    // Short of memory the sweep waits for a later writer; the write itself goes on.
  }
  errno = error;
}

}  // namespace Platform
}  // namespace Kelvo
