// Find-first/next on Windows: _findfirst64 and its siblings read the folder whole when it is
// opened, and the snapshot is handed out "." and ".." first, then by name without regard to
// ASCII case (ties in byte order), the order the library promises on every host.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/HostServices.h"
#include "platform/ListingTable.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"

namespace Kelvo {
namespace {

int Rank(const char* name) {
  if (std::strcmp(name, ".") == 0) return 0;
  if (std::strcmp(name, "..") == 0) return 1;
  return 2;
}

bool ListedBefore(const __finddata64_t& a, const __finddata64_t& b) {
  const int ra = Rank(a.name);
  const int rb = Rank(b.name);
  if (ra != rb) return ra < rb;
  return Platform::NameListedBefore(a.name, b.name);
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

using Listings = Platform::ListingTable<__finddata64_t, Fill>;

// Closes a search however its reading ends, also when memory runs out on the way.
struct SearchCloser {
  intptr_t search;
  ~SearchCloser() { _findclose(search); }
};

}  // namespace

long HostService::FindFirst64(const char* pattern, FStat* out) {
  if (pattern == nullptr || out == nullptr || !ListsAFolder(pattern)) {
    errno = EINVAL;
    return -1;
  }
  if (std::strlen(pattern) >= kMaxHostPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::vector<__finddata64_t> snapshot;
  __finddata64_t entry;
  const intptr_t search = _findfirst64(pattern, &entry);
  if (search == -1) return -1;
  {
    const SearchCloser closer{search};
    do {
      // Every name the system gives fits the record (it holds 1024 characters, the run time 260).
      snapshot.push_back(entry);
    } while (_findnext64(search, &entry) == 0);
  }
  std::sort(snapshot.begin(), snapshot.end(), ListedBefore);
  return Listings::Instance().Open(std::move(snapshot), out);
}

int HostService::FindNext64(long handle, FStat* out) {
  return Listings::Instance().Next(handle, out);
}

int HostService::FindClose(long handle) { return Listings::Instance().Close(handle); }

}  // namespace Kelvo
