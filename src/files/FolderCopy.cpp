// The folder copy: one walk of the source's tree, each entry's two paths built below the two
// folders and checked to stay there, the callback asked, the entry made or copied. A folder the
// walk could not read makes the copy incomplete.
#include "files/FolderCopy.h"

#include "files/TreeEntry.h"
#include "kelvo/FScan.h"

namespace Kelvo {
namespace {

bool CopyEntry(const FString& from, const FString& to, bool folder, FSCopyInfo* info) {
  if (!folder) return from.Copy2(to, info);
  if (to.Create(true)) return true;
  FStat status;
  return to.Stat(&status) != nullptr && status.IsDir();
}

}  // namespace

bool CopyFolderTree(const FString& source, const FString& destination, FSCopyInfo* info) {
  bool whole = true;
  FStat record;
  FScan scan(source, &record, 7, "*");
  while (const FStat* entry = scan.Next()) {
    FString from, to;
    // A name the host text cannot carry, or one that would lead out of either folder, is a
    // failed entry: it cannot be copied as what it is.
    const bool named = EntryBelow(source, *entry, &from) && EntryBelow(destination, *entry, &to);
    if (!named) {
      whole = false;
      continue;
    }
    if (info != nullptr && info->callback != nullptr) {
      info->itemSize = entry->size;
      info->isFolder = entry->IsDir() ? 1 : 0;
      const int32_t decision = info->callback(info, &from, &to);
      if (decision == kCopyStop) return whole && !scan.Failed();
      if (decision != kCopyEntry) continue;
    }
    if (!CopyEntry(from, to, entry->IsDir(), info)) whole = false;
  }
  return whole && !scan.Failed();
}

}  // namespace Kelvo
