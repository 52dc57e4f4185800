// Preloaded into the kelvo program by tool tests (LD_PRELOAD): a pread that fails chosen
// sectors of one image file with EIO, so that the library meets unreadable sectors on its real
// read path, in any process, without root. KELVO_BAD_SECTORS="INODE:S1,S2,..." names the file
// by its inode and the 2048-byte sectors that fail every read; reads of other files pass.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

struct BadSectors {
  ino_t inode = 0;
  std::set<uint64_t> sectors;

  BadSectors() {
    const char* text = std::getenv("KELVO_BAD_SECTORS");
    if (text == nullptr) return;
    char* end = nullptr;
    inode = ino_t(std::strtoull(text, &end, 10));
    while (end != nullptr && (*end == ':' || *end == ',')) {
      const char* at = end + 1;
      const uint64_t sector = std::strtoull(at, &end, 10);
      if (end == at) break;
      sectors.insert(sector);
    }
  }

  // Whether bytes [offset, offset + count) of `fd` touch a bad sector.
  bool Fails(int fd, size_t count, off_t offset) const {
    struct stat status;
    if (count == 0 || sectors.empty() || fstat(fd, &status) != 0 || status.st_ino != inode) {
      return false;
    }
    const auto hit = sectors.lower_bound(uint64_t(offset) / 2048);
    return hit != sectors.end() && *hit <= (uint64_t(offset) + count - 1) / 2048;
  }
};

const BadSectors& Bad() {
  static const BadSectors bad;
  return bad;
}

using Pread = ssize_t (*)(int, void*, size_t, off_t);

ssize_t Forward(const char* name, int fd, void* buffer, size_t count, off_t offset) {
  if (Bad().Fails(fd, count, offset)) {
    errno = EIO;
    return -1;
  }
  const Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, name));
  return real(fd, buffer, count, offset);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t pread(int fd, void* buffer, size_t count,
                                                                off_t offset) {
  return Forward("pread", fd, buffer, count, offset);
}

extern "C" __attribute__((visibility("default"))) ssize_t pread64(int fd, void* buffer,
                                                                  size_t count, off_t offset) {
  return Forward("pread64", fd, buffer, count, offset);
}
