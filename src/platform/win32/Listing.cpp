// Find-first/next on Windows: _findfirst64 and its siblings read the folder whole when it is
// opened, and the snapshot is handed out "." and ".." first, then by name without regard to
// ASCII case (ties in byte order), the order the library promises on every host.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"

namespace Kelvo {
namespace {

struct Snapshot {
  std::vector<__finddata64_t> entries;
  size_t next = 0;
};

// Open listings by handle. Handles are never reused while the process lives.
struct Listings {
  std::map<long, Snapshot> open;
  long lastHandle = 0;
};

Listings& OpenListings() {
  static Listings listings;
  return listings;
}

int Rank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

bool ListedBefore(const __finddata64_t& a, const __finddata64_t& b) {
  const int ra = Rank(a.name);
  const int rb = Rank(b.name);
  if (ra != rb) return ra < rb;
  const int folded = CompareNoCase(a.name, b.name);
  return folded != 0 ? folded < 0 : std::strcmp(a.name, b.name) < 0;
}

void Fill(const __finddata64_t& entry, FStat* out) {
  uint32_t attrib = entry.attrib & (kAttribReadOnly | kAttribHidden | kAttribSystem);
  // Folder, else a file: the archive bit marks every file, as on the other hosts.
  attrib |= (entry.attrib & _A_SUBDIR) ? kAttribFolder : kAttribArchive;
  out->attrib = attrib;
  out->time_create.value = entry.time_create;
  out->time_access.value = entry.time_access;
  out->time_write.value = entry.time_write;
  out->size = entry.size;
  const size_t length = std::strlen(entry.name);
  std::memcpy(out->name, entry.name, length + 1);
}

// Whether `pattern` is a folder text followed by "*" or "*.*", the only patterns listed.
bool ListsAFolder(const char* pattern) {
  const size_t length = std::strlen(pattern);
  const auto endsWith = [&](const char* tail) {
    const size_t size = std::strlen(tail);
    return length >= size && std::strcmp(pattern + length - size, tail) == 0;
  };
  return endsWith("\\*") || endsWith("\\*.*") || endsWith(":*") || endsWith(":*.*") ||
         std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0;
}

}  // namespace

long OS::FindFirst64(const char* pattern, FStat* out) try {
  if (pattern == nullptr || out == nullptr || !ListsAFolder(pattern)) {
    errno = EINVAL;
    return -1;
  }
  if (std::strlen(pattern) >= kMaxHostPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  Snapshot snapshot;
  __finddata64_t entry;
  const intptr_t search = _findfirst64(pattern, &entry);
  if (search == -1) return -1;
  do {
    // Every name the system gives fits the record (it holds 1024 characters, the run time 260).
    snapshot.entries.push_back(entry);
  } while (_findnext64(search, &entry) == 0);
  _findclose(search);
  std::sort(snapshot.entries.begin(), snapshot.entries.end(), ListedBefore);

  Listings& listings = OpenListings();
  Fill(snapshot.entries[0], out);
  snapshot.next = 1;
  const long handle = ++listings.lastHandle;
  listings.open.emplace(handle, std::move(snapshot));
  return handle;
} catch (const std::bad_alloc&) {
  return OutOfMemory(-1L);
}

int OS::FindNext64(long handle, FStat* out) {
  Listings& listings = OpenListings();
  const auto found = listings.open.find(handle);
  if (found == listings.open.end() || out == nullptr) {
    errno = EINVAL;
    return -1;
  }
  Snapshot& snapshot = found->second;
  if (snapshot.next >= snapshot.entries.size()) {
    errno = ENOENT;
    return -1;
  }
  Fill(snapshot.entries[snapshot.next++], out);
  return 0;
}

int OS::FindClose(long handle) {
  if (OpenListings().open.erase(handle) == 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

}  // namespace Kelvo
