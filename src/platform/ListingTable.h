// The open find-first/next listings of a host layer: each a snapshot of a folder's entries taken
// when it was opened, handed out in order under a handle that is never reused while the process
// lives. The host layer says what an entry is and how it fills a status record.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "kelvo/FStat.h"
#include "platform/Text.h"

namespace Kelvo {
namespace Platform {

// The order of the entries after "." and "..": by name without regard to ASCII case; names that
// compare equal so go in byte order.
inline bool NameListedBefore(const char* a, const char* b) {
  const int folded = CompareNoCase(a, b);
  return folded != 0 ? folded < 0 : std::strcmp(a, b) < 0;
}

template <typename Entry, void (*Fill)(const Entry&, FStat*)>
class ListingTable {
 public:
  static ListingTable& Instance() {
    static ListingTable table;
    return table;
  }

  // Keeps `entries`, which hold "." first, under a new handle and fills `out` with the first.
  long Open(std::vector<Entry>&& entries, FStat* out) {
    Fill(entries[0], out);
    const long handle = ++m_lastHandle;
    m_open.emplace(handle, Snapshot{std::move(entries), 1});
    return handle;
  }

  // 0 and the next entry; -1 at the end (ENOENT) or for an unknown handle (EINVAL).
  int Next(long handle, FStat* out) {
    const auto found = m_open.find(handle);
    if (found == m_open.end() || out == nullptr) {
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

  int Close(long handle) {
    if (m_open.erase(handle) == 0) {
      errno = EINVAL;
      return -1;
    }
    return 0;
  }

  size_t Count() const { return m_open.size(); }

 private:
  struct Snapshot {
    std::vector<Entry> entries;
    size_t next;
  };

  ListingTable() = default;
  std::map<long, Snapshot> m_open;
  long m_lastHandle = 0;
};

}  // namespace Platform
}  // namespace Kelvo
