// The fuzz targets' scratch folder.
#include "FuzzFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace KelvoFuzz {
namespace {

void RemoveInside(int dirFd) {
  DIR* dir = fdopendir(dirFd);
  if (dir == nullptr) {
    close(dirFd);
    return;
  }
  while (const struct dirent* item = readdir(dir)) {
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The listing's own type spares a status call per entry where the host gives one.
    bool folder = item->d_type == DT_DIR;
    if (item->d_type == DT_UNKNOWN) {
      struct stat status;
      if (fstatat(dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      folder = S_ISDIR(status.st_mode);
    }
    if (folder) {
      // Folders left without permissions by a target are opened up first.
      fchmodat(dirfd(dir), name, 0700, 0);
      const int inner = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner >= 0) RemoveInside(inner);
      unlinkat(dirfd(dir), name, AT_REMOVEDIR);
    } else {
      unlinkat(dirfd(dir), name, 0);
    }
  }
  closedir(dir);
}

std::string g_folder;

void RemoveAtExit() {
  if (g_folder.empty()) return;
  EmptyFolder(g_folder);
  rmdir(g_folder.c_str());
}

}  // namespace

const std::string& ScratchFolder() {
  if (!g_folder.empty()) return g_folder;
  // Memory-backed /dev/shm where this user may write there (it may exist, read-only to all
  // but root), else TMPDIR, else /tmp.
  struct stat status;
  const char* base = stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) &&
                             access("/dev/shm", W_OK | X_OK) == 0
                         ? "/dev/shm"
                         : nullptr;
  if (base == nullptr) base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  std::string pattern = std::string(base) + "/kelvo-fuzz-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    std::fprintf(stderr, "kelvo fuzz: cannot make a scratch folder in %s (set TMPDIR): %s\n", base,
                 std::strerror(errno));
    std::abort();
  }
  char* canonical = realpath(pattern.c_str(), nullptr);
  if (canonical == nullptr) std::abort();
  g_folder = canonical;
  std::free(canonical);
  std::atexit(RemoveAtExit);
  return g_folder;
}

void EmptyFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) RemoveInside(fd);
}

}  // namespace KelvoFuzz
