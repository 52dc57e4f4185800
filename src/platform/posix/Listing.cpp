// Find-first/next over a snapshot of one folder: "." and ".." first, then the entries by name
// without regard to ASCII case, ties in byte order. Links are listed with their own status; an
// entry whose status fails for any reason but its being gone fails the whole listing. Each entry
// is looked up by its bare name in the open folder, so its cost does not grow with the depth of
// the folder.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/HostServices.h"
#include "platform/ListingTable.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/FileStatus.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/ListingTestHelper.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

struct Entry {
  std::string name;
  OS::Stat64 status;
};

bool ListedBefore(const Entry& a, const Entry& b) {
  return NameListedBefore(a.name.c_str(), b.name.c_str());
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

using Listings = ListingTable<Entry, Fill>;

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

bool TakeSnapshot(const std::string& folder, std::vector<Entry>* snapshot) {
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
  snapshot->reserve(entries.size() + 2);
  snapshot->push_back(self);
  snapshot->push_back(parent);
  for (Entry& entry : entries) snapshot->push_back(std::move(entry));
  return true;
}

}  // namespace

size_t OpenListingCount() { return Listings::Instance().Count(); }

}  // namespace Platform

long HostService::FindFirst64(const char* pattern, FStat* out) {
  std::string folder;
  if (out == nullptr || !Platform::FolderOfPattern(pattern, &folder)) return -1;
  std::vector<Platform::Entry> snapshot;
  if (!Platform::TakeSnapshot(folder, &snapshot)) return -1;
  return Platform::Listings::Instance().Open(std::move(snapshot), out);
}

int HostService::FindNext64(long handle, FStat* out) {
  return Platform::Listings::Instance().Next(handle, out);
}

int HostService::FindClose(long handle) { return Platform::Listings::Instance().Close(handle); }

}  // namespace Kelvo
