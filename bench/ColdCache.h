// Starting a benchmark round from the medium: an image file's pages leave the page cache
// through posix_fadvise(POSIX_FADV_DONTNEED) after fdatasync (a dirty page would stay), and
// mincore checks that none stayed. /proc/sys/vm/drop_caches is not used: containers refuse it.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace KelvoBench {

// Pages of the file in the page cache now; -1 when that cannot be told.
inline long ResidentPages(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  struct stat info;
  long resident = -1;
  if (fstat(fd, &info) == 0 && info.st_size > 0) {
    const size_t size = size_t(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      const size_t page = size_t(sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> pages((size + page - 1) / page);
      if (mincore(map, size, pages.data()) == 0) {
        resident = 0;
        for (unsigned char p : pages) resident += p & 1;
      }
      munmap(map, size);
    }
  }
  close(fd);
  return resident;
}

// Drops the file's pages from the page cache; false when that fails or a page stayed.
inline bool DropFromPageCache(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  const bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return dropped && ResidentPages(path) == 0;
}

}  // namespace KelvoBench
