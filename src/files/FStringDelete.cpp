// FString::Delete: a file, an empty folder, or a folder's whole tree from the top down.
#include "files/HostText.h"
#include "files/TreeEntry.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "platform/OS.h"

namespace Kelvo {
namespace {

// Removes every entry of the folder's tree that can go, from the top down: each entry of the
// folder itself, a subfolder with its own tree. The walk takes the folder's entries only: a
// walk of the whole tree would reach once more, and delete once more, every folder below a
// subfolder that could not go whole (one holding a read-only file), which makes the work grow
// as 2 to the power of the tree's depth. Links are entries of their own: they are removed as
// files, never entered.
void DeleteTree(const FString& folder) {
  FStat record;
  FScan scan(folder, &record, kFindDirs | kFindFiles, "*.*");
  while (const FStat* entry = scan.Next()) {
    FString inner;
    // An entry the host text cannot name stays, and so does the folder.
    if (EntryBelow(folder, *entry, &inner)) inner.Delete(true);
  }
}

}  // namespace

bool FString::Delete(bool recursive) const {
  if (IsDruxPath()) return false;
  const Rendering text = TakeRendering(GetWin32Path(true, true));
  if (!text) return false;
  if (isFile()) return OS::DeleteFileA(text.get());
  if (recursive) {
    // Asked without the final separator, which would lead through a link in the folder's place.
    HostText entry;
    if (!entry.Assign(text.get())) return false;
    entry.DropTrailingSeparator();
    const uint32_t attributes = OS::GetFileAttributesA(entry.Get());
    if (attributes == OS::kInvalidFileAttributes) return false;
    // A link in a folder's place goes as a link; what it points to is no part of the tree. A
    // file there is no folder and stays.
    if (!(attributes & (kAttribFolder | kAttribArchive))) return OS::DeleteFileA(entry.Get());
    if (attributes & kAttribFolder) DeleteTree(*this);
  }
  return OS::RemoveDirectoryA(text.get());
}

}  // namespace Kelvo
