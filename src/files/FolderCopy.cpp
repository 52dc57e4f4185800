// The folder copy: one walk of the source's tree, each entry's two paths built below the two
// folders and checked to stay there, the callback asked, the entry made or copied. A folder the
// walk could not read makes the copy incomplete.
#include "files/FolderCopy.h"

#include <cerrno>
#include <cstring>

#include "files/TreeEntry.h"
#include "kelvo/FScan.h"

namespace Kelvo {
namespace {

// Copies one entry; `*made` is set when it is a folder this call made.
bool CopyEntry(const FString& from, const FString& to, bool folder, FSCopyInfo* info, bool* made) {
  *made = false;
  if (!folder) return from.Copy2(to, info);
  if (to.Create(true)) return *made = true;
  const int error = errno;  // the look below must not hide why the folder was not made
  FStat status;
  if (to.Stat(&status) != nullptr && status.IsDir()) return true;
  errno = error;
  return false;
}

// The destination folder the copy made last, until the walk has looked inside its source.
class MadeFolder {
 public:
  void Made(const FString& path, const char* name, const FScan& scan) {
    m_path = path;
    const size_t length = strnlen(name, sizeof m_name - 1);
    std::memcpy(m_name, name, length);
    m_name[length] = '\0';
    m_failures = scan.FailureCount();
    m_pending = true;
  }
  // The walk's step after the folder was made has descended into its source: when that folder
  // turned out unreadable, the empty copy goes.
  void TakeAwayIfUnread(const FScan& scan) {
    if (!m_pending) return;
    m_pending = false;
    for (int i = m_failures; i < scan.FailureCount(); ++i) {
      if (std::strcmp(m_name, scan.FailedFolder(i)) == 0) m_path.Delete(false);
    }
  }

 private:
  FString m_path;
  char m_name[kFStatNameSize] = {};  // relative, as the walk names it
  int m_failures = 0;
  bool m_pending = false;
};

}  // namespace

bool CopyFolderTree(const FString& source, const FString& destination, FSCopyInfo* info) {
  bool whole = true;
  FStat record;
  FScan scan(source, &record, 7, "*");
  // The folder made last, and how many unread folders the walk had told of by then: a folder
  // the walk then cannot read is taken away again, rather than left to pass for an empty one.
  MadeFolder made;
  while (const FStat* entry = scan.Next()) {
    made.TakeAwayIfUnread(scan);
    FString from, to;
    // A name the host text cannot carry, or one that would lead out of either folder, is a
    // failed entry: it cannot be copied as what it is.
    const bool named = EntryBelow(source, *entry, &from) && EntryBelow(destination, *entry, &to);
    if (!named) {
      whole = false;
      continue;
    }
    const bool asking = info != nullptr && info->callback != nullptr;
    if (asking) {
      info->itemSize = entry->size;
      info->isFolder = entry->IsDir() ? 1 : 0;
      info->failure = 0;
      const int32_t decision = info->callback(info, &from, &to);
      if (decision == kCopyStop) return whole && !scan.Failed();
      if (decision != kCopyEntry) continue;
    }
    errno = 0;  // a failure that sets no error of its own is told as EIO, never a stale one
    bool madeOne = false;
    if (CopyEntry(from, to, entry->IsDir(), info, &madeOne)) {
      if (madeOne) made.Made(to, entry->name, scan);
      continue;
    }
    whole = false;
    if (asking && (info->flags & kCopyReportFailures)) {
      info->failure = errno != 0 ? errno : EIO;
      const int32_t decision = info->callback(info, &from, &to);
      info->failure = 0;
      if (decision == kCopyStop) return false;
    }
  }
  made.TakeAwayIfUnread(scan);
  return whole && !scan.Failed();
}

}  // namespace Kelvo
