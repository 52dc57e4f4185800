// Find-first/next over a snapshot of one folder: "." and ".." first, then the entries by name
// without regard to ASCII case, ties in byte order. Links are listed with their own status.
// Each entry is looked up by its bare name in the open folder, so its cost does not grow with
// the depth of the folder.
#include <dirent.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/OS.h"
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

// The drive table's folders, copied again only when a slot has changed since the last listing,
// so that a walk, which lists folder after folder, takes them once.
const DriveFolders& CurrentFolders() {
  static DriveFolders folders;
  static std::array<unsigned, kDriveCount> seen{};
  static bool taken = false;
  const DriveTable& table = DriveTable::Instance();
  bool changed = !taken;
  for (int n = 0; n < kDriveCount; ++n) {
    if (table.Generation(n) != seen[size_t(n)]) changed = true;
    seen[size_t(n)] = table.Generation(n);
  }
  if (changed) folders = table.Folders();
  taken = true;
  return folders;
}

int CompareNames(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = static_cast<unsigned char>(a[i]);
    const unsigned char cb = static_cast<unsigned char>(b[i]);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return la < lb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

void Fill(const Entry& entry, FStat* out) {
  uint32_t attrib = OS::AttribOfMode(entry.status.mode);
  if (entry.name[0] == '.' && entry.name != "." && entry.name != "..") attrib |= kAttribHidden;
  out->attrib = attrib;
  out->time_create = entry.status.ctime;
  out->time_access = entry.status.atime;
  out->time_write = entry.status.mtime;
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
  // A text that names its drive needs no current directory: only the others ask for it.
  const DriveFolders& folders = CurrentFolders();
  if (TranslateHostPath(text.c_str(), folders, std::string(), folder)) return true;
  std::string cwd;
  return CurrentDirectory(&cwd) && TranslateHostPath(text.c_str(), folders, cwd, folder);
}

std::string WithoutTrailingSlash(const std::string& folder) {
  return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

// ".." of a drive's root stands for the root itself: nothing outside a drive shows through.
bool IsDriveRoot(const std::string& folder) {
  const std::string trimmed = WithoutTrailingSlash(folder);
  for (const std::string& root : CurrentFolders()) {
    if (root == trimmed) return true;
  }
  return false;
}

bool TakeSnapshot(const std::string& folder, Snapshot* snapshot) {
  const Sys::Table& sys = Sys::Calls();
  Entry self{".", {}};
  if (!StatusOf(folder, true, &self.status)) return false;
  if (!(self.status.mode & OS::kModeFolder)) {
    errno = ENOTDIR;
    return false;
  }
  DIR* dir = sys.opendir(folder.c_str());
  if (dir == nullptr) return false;
  const int dirFd = dirfd(dir);
  std::vector<Entry> entries;
  for (;;) {
    errno = 0;
    const struct dirent* item = sys.readdir(dir);
    if (item == nullptr) break;
    const char* name = item->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // A name the record cannot hold whole is left out, never cut into another name.
    if (std::strlen(name) >= static_cast<size_t>(kFStatNameSize)) continue;
    Entry entry{name, {}};
    // An entry that vanished since the folder was read is not listed.
    if (StatusAt(dirFd, name, false, &entry.status)) entries.push_back(std::move(entry));
  }
  // A folder that could not be read to its end is not offered as a partial listing.
  const int readError = errno;
  sys.closedir(dir);
  if (readError != 0) {
    errno = readError;
    return false;
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return CompareNames(a.name, b.name) < 0; });

  Entry parent{"..", self.status};
  if (!IsDriveRoot(folder)) {
    const std::string trimmed = WithoutTrailingSlash(folder);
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
}  // namespace Platform

long OS::FindFirst64(const char* pattern, FStat* out) {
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
