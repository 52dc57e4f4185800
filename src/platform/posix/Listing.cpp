// Find-first/next over a snapshot of one folder: "." and ".." first, then the entries by name
// without regard to ASCII case, ties in byte order. Links are listed with their own status; an
// entry whose status fails for any reason but its being gone fails the whole listing. Each entry
// is looked up by its bare name in the open folder, so its cost does not grow with the depth of
// the folder.
#include "platform/posix/Listing.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/FileStatus.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

struct Entry {
  std::string name;
  OS::Stat64 status;
};

struct Snapshot {
  std::vector<Entry> entries;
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

// Without regard to ASCII case; names that compare equal so go in byte order.
bool ListedBefore(const Entry& a, const Entry& b) {
  const int folded = CompareNoCase(a.name.c_str(), b.name.c_str());
  return folded != 0 ? folded < 0 : a.name < b.name;
}

void Fill(const Entry& entry, FStat* out) {
  uint32_t attrib = OS::AttribOfMode(entry.status.mode);
  if (entry.name[0] == '.' && entry.name != "." && entry.name != "..") attrib |= kAttribHidden;
  out->attrib = attrib;
  // The seconds go straight into the fields: the host layer runs none of the records' code.
  out->time_create.value = entry.status.ctime;
  out->time_access.value = entry.status.atime;
  out->time_write.value = entry.status.mtime;
  out->size = (entry.status.mode & OS::kModeFolder) ? 0 : entry.status.size;
  std::memset(out->name, 0, sizeof out->name);
  std::memcpy(out->name, entry.name.data(), entry.name.size());  // checked when listed
}

// The folder text of a find pattern: the pattern without its final "*" or "*.*".
bool FolderOfPattern(const char* pattern, std::string* folder) {
  if (pattern == nullptr) return false;
  const size_t length = strnlen(pattern, OS::kMaxHostPath);
  if (length >= OS::kMaxHostPath) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::string text(pattern, length);
  if (text.size() >= 3 && text.compare(text.size() - 3, 3, "*.*") == 0) {
    text.resize(text.size() - 3);
  } else if (!text.empty() && text.back() == '*') {
    text.pop_back();
  } else {
    errno = EINVAL;  // only whole-folder listings are offered
    return false;
  }
  if (text.empty() || text.back() == ':') text += '.';
  return ResolveHostPath(text.c_str(), folder, LastLink::kFollow);
}

struct DirCloser {
  void operator()(DIR* dir) const { Sys::Calls().closedir(dir); }
};

bool TakeSnapshot(const std::string& folder, Snapshot* snapshot) {
  const Sys::Table& sys = Sys::Calls();
  Entry self{".", {}};
  if (!StatusOf(folder, true, &self.status)) return false;
  if (!(self.status.mode & OS::kModeFolder)) {
    errno = ENOTDIR;
    return false;
  }
  // Closed however the snapshot ends, also when memory runs out while it is taken.
  std::unique_ptr<DIR, DirCloser> dir(sys.opendir(folder.c_str()));
  if (dir == nullptr) return false;
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const struct dirent* item = sys.readdir(dir.get());
    if (item == nullptr) break;
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A name the record cannot hold whole is left out, never cut into another name.
    if (std::strlen(name) >= static_cast<size_t>(kFStatNameSize)) continue;
    Entry entry{name, {}};
    // An entry that vanished since the folder was read is not listed.
    // Looked up inside the open folder: one name to resolve, not the whole path.
    if (StatusAt(dirfd(dir.get()), name, false, &entry.status)) {
      entries.push_back(std::move(entry));
    } else if (errno != ENOENT) {
      break;  // any other failure leaves the listing incomplete: it is refused below
    }
  }
  // A folder that could not be read to its end is not offered as a partial listing.
  const int readError = errno;
  dir.reset();
  if (readError != 0) {
    errno = readError;
    return false;
  }
  std::sort(entries.begin(), entries.end(), ListedBefore);

  Entry parent{"..", self.status};
  // ".." of a drive's root stands for the root itself: nothing outside a drive shows through.
  if (!IsDriveFolder(folder)) {
    const std::string trimmed = prefix.substr(0, prefix.size() - 1);
    const std::string above = trimmed.substr(0, std::max<size_t>(trimmed.rfind('/'), 1));
    if (!StatusOf(above, true, &parent.status)) parent.status = self.status;
  }
  snapshot->entries.reserve(entries.size() + 2);
  snapshot->entries.push_back(self);
  snapshot->entries.push_back(parent);
  for (Entry& entry : entries) snapshot->entries.push_back(std::move(entry));
  return true;
}

}  // namespace

size_t OpenListingCount() { return OpenListings().open.size(); }

}  // namespace Platform

long OS::FindFirst64(const char* pattern, FStat* out) try {
  std::string folder;
  if (out == nullptr || !Platform::FolderOfPattern(pattern, &folder)) return -1;
  Platform::Snapshot snapshot;
  if (!Platform::TakeSnapshot(folder, &snapshot)) return -1;
  Platform::Fill(snapshot.entries[0], out);
  snapshot.next = 1;
  Platform::Listings& listings = Platform::OpenListings();
  const long handle = ++listings.lastHandle;
  listings.open.emplace(handle, std::move(snapshot));
  return handle;
} catch (const std::bad_alloc&) {
  return OutOfMemory(-1L);
}

int OS::FindNext64(long handle, FStat* out) {
  Platform::Listings& listings = Platform::OpenListings();
  const auto found = listings.open.find(handle);
  if (found == listings.open.end() || out == nullptr) {
    errno = EINVAL;
    return -1;
  }
  Platform::Snapshot& snapshot = found->second;
  if (snapshot.next >= snapshot.entries.size()) {
    errno = ENOENT;
    return -1;
  }
  Platform::Fill(snapshot.entries[snapshot.next++], out);
  return 0;
}

int OS::FindClose(long handle) {
  if (Platform::OpenListings().open.erase(handle) == 0) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

}  // namespace Kelvo
