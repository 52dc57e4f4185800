// The folder copy: one walk of the source's tree, each entry's two paths built below the two
// folders and checked to stay there, the callback asked, the entry made or copied. A folder
// the walk shows nothing of is looked at once more, since the walk passes quietly over a
// folder it cannot list.
#include "files/FolderCopy.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "files/HostText.h"
#include "files/TreeEntry.h"
#include "kelvo/FScan.h"
#include "platform/OS.h"

namespace Kelvo {
namespace {

bool CopyEntry(const FString& from, const FString& to, bool folder, FSCopyInfo* info) {
  if (!folder) return from.Copy2(to, info);
  if (to.Create(true)) return true;
  const int error = errno;  // the look below must not hide why the folder was not made
  FStat status;
  if (to.Stat(&status) != nullptr && status.IsDir()) return true;
  errno = error;
  return false;
}

// Whether the folder can be listed and holds nothing: only then did the walk miss nothing in it.
bool ListsAsEmpty(const FString& folder) {
  const Rendering text = TakeRendering(folder.GetPath_OS(false, false));
  HostText pattern;
  if (!text || !pattern.Assign(text.get(), "*")) return false;
  FStat record;
  const long handle = OS::FindFirst64(pattern.Get(), &record);
  if (handle == -1) return false;
  bool empty = true;
  do {
    if (std::strcmp(record.name, ".") != 0 && std::strcmp(record.name, "..") != 0) empty = false;
  } while (empty && OS::FindNext64(handle, &record) == 0);
  OS::FindClose(handle);
  return empty;
}

// Follows the walk's folders: one reported with no entry after it from inside it was either
// empty or not listed, which only a look of its own tells apart.
class ChildlessFolders {
 public:
  explicit ChildlessFolders(const FString& top) : m_top(top) {}

  // False when the folder reported last turns out to hold entries the walk did not show.
  bool Next(const FStat& entry, const FString& path) {
    const bool inside =
        !m_last.empty() && std::strncmp(entry.name, m_last.c_str(), m_last.size()) == 0;
    const bool whole = m_last.empty() || inside || ListsAsEmpty(m_lastPath);
    m_any = true;
    m_last = entry.IsDir() ? entry.name : "";
    m_lastPath = path;
    return whole;
  }
  // At the end of the walk: the last folder, or the top one when the walk showed nothing.
  bool End() const {
    if (!m_any) return ListsAsEmpty(m_top);
    return m_last.empty() || ListsAsEmpty(m_lastPath);
  }

 private:
  const FString& m_top;
  std::string m_last;  // the folder reported last, relative with its "/"; empty for a file
  FString m_lastPath;
  bool m_any = false;
};

}  // namespace

bool CopyFolderTree(const FString& source, const FString& destination, FSCopyInfo* info) {
  bool whole = true;
  ChildlessFolders folders(source);
  FStat record;
  FScan scan(source, &record, 7, "*");
  while (const FStat* entry = scan.Next()) {
    FString from, to;
    // A name the host text cannot carry, or one that would lead out of either folder, is a
    // failed entry: it cannot be copied as what it is.
    const bool named = EntryBelow(source, *entry, &from) && EntryBelow(destination, *entry, &to);
    if (!folders.Next(*entry, from) || !named) whole = false;
    if (!named) continue;
    const bool asking = info != nullptr && info->callback != nullptr;
    if (asking) {
      info->itemSize = entry->size;
      info->isFolder = entry->IsDir() ? 1 : 0;
      info->failure = 0;
      const int32_t decision = info->callback(info, &from, &to);
      if (decision == kCopyStop) return whole;
      if (decision != kCopyEntry) continue;
    }
    errno = 0;  // a failure that sets no error of its own is told as EIO, never a stale one
    if (CopyEntry(from, to, entry->IsDir(), info)) continue;
    whole = false;
    if (asking && (info->flags & kCopyReportFailures)) {
      info->failure = errno != 0 ? errno : EIO;
      const int32_t decision = info->callback(info, &from, &to);
      info->failure = 0;
      if (decision == kCopyStop) return false;
    }
  }
  return folders.End() && whole;
}

}  // namespace Kelvo
