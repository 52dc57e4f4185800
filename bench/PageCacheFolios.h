// The page cache's folio sizes for a file, as the kernel holds it now: the file is mapped, each
// page's frame is looked up in /proc/self/pagemap and its flags in /proc/kpageflags (both need
// root), and the frames are grouped by compound page. Copies out of the cache run faster from
// large folios, so a read benchmark's ratio depends on this state, and prints it.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace KelvoBench {

// "2048 KiB x 20, 4 KiB x 3" (folio size and count, largest first), or "unknown" when the
// kernel does not tell.
inline std::string FolioState(const char* path) {
  constexpr uint64_t kPresent = uint64_t(1) << 63;
  constexpr uint64_t kFrameMask = (uint64_t(1) << 55) - 1;
  // KPF_COMPOUND_TAIL: any other page (a compound head, or a page of its own) starts a folio.
  constexpr uint64_t kTail = uint64_t(1) << 16;
  std::string state = "unknown";
  const int fd = open(path, O_RDONLY);
  const int pagemap = open("/proc/self/pagemap", O_RDONLY);
  const int flags = open("/proc/kpageflags", O_RDONLY);
  struct stat info;
  if (fd >= 0 && pagemap >= 0 && flags >= 0 && fstat(fd, &info) == 0 && info.st_size > 0) {
    const size_t size = size_t(info.st_size);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      std::map<uint64_t, long, std::greater<uint64_t>> folios;  // size in pages -> count
      uint64_t run = 0;                                         // pages of the folio being counted
      bool known = true;
      const auto* bytes = static_cast<const volatile uint8_t*>(map);
      for (size_t offset = 0; offset < size && known; offset += page) {
        (void)bytes[offset];  // maps the cached page (reads it in where it is not cached)
        const uintptr_t virtualPage = (reinterpret_cast<uintptr_t>(map) + offset) / page;
        uint64_t entry = 0, pageFlags = 0;
        known = pread(pagemap, &entry, sizeof entry, off_t(virtualPage * sizeof entry)) ==
                    ssize_t(sizeof entry) &&
                (entry & kPresent) != 0 && (entry & kFrameMask) != 0;
        known = known &&
                pread(flags, &pageFlags, sizeof pageFlags,
                      off_t((entry & kFrameMask) * sizeof pageFlags)) == ssize_t(sizeof pageFlags);
        if (!known) break;
        if ((pageFlags & kTail) != 0 && run > 0) {
          ++run;
          continue;
        }
        if (run > 0) ++folios[run];
        run = 1;
      }
      if (known && run > 0) ++folios[run];
      munmap(map, size);
      if (known) {
        state.clear();
        for (const auto& [pages, count] : folios) {
          char part[48];
          std::snprintf(part, sizeof part, "%s%llu KiB x %ld", state.empty() ? "" : ", ",
                        static_cast<unsigned long long>(pages * page / 1024), count);
          state += part;
        }
      }
    }
  }
  if (fd >= 0) close(fd);
  if (pagemap >= 0) close(pagemap);
  if (flags >= 0) close(flags);
  return state;
}

}  // namespace KelvoBench
