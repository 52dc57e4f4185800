// The places of a selection item and the checks that keep a paste inside its target folder and
// out of its own sources.
#include "clipboard/PastePlaces.h"

#include <cstddef>
#include <cstring>

#include "kelvo/FStat.h"

namespace Kelvo {

namespace {

bool IsPlainName(const char* name, size_t length) {
  if (length == 0) return false;
  if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return false;
  return std::memchr(name, '\\', length) == nullptr;
}

// Every component a plain name; a folder item's closing "/" ends it.
bool IsPlainItem(const char* item) {
  if (item == nullptr || *item == '\0') return false;
  const char* start = item;
  for (const char* p = item;; ++p) {
    if (*p != '/' && *p != '\0') continue;
    const size_t length = static_cast<size_t>(p - start);
    if (*p == '\0' && length == 0) return true;
    if (!IsPlainName(start, length)) return false;
    if (*p == '\0') return true;
    start = p + 1;
  }
}

bool SameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

bool SameDrive(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

// Whether the folders of `folder` lead to `path`: the same drive and the same leading folder
// names, so that `path` is the folder itself or lies anywhere below it.
bool LiesWithin(const FString& path, const FString& folder) {
  if (!SameDrive(path.GetDrive(), folder.GetDrive())) return false;
  if (folder.GetDirCount() > path.GetDirCount()) return false;
  for (int i = 0; i < folder.GetDirCount(); ++i) {
    if (!SameText(path.GetDirectory(i), folder.GetDirectory(i))) return false;
  }
  return true;
}

}  // namespace

bool IsFolderItem(const char* item) {
  const size_t length = std::strlen(item);
  return length > 0 && item[length - 1] == '/';
}

bool FormPastePlaces(const char* item, const FString& target, const FString& sourceFolder,
                     PastePlaces* places) {
  if (!IsPlainItem(item)) return false;
  places->destination = target;
  places->destination += item;
  places->source = sourceFolder;
  places->source += item;
  const char* slash = std::strchr(item, '/');
  if (slash == nullptr) return true;
  // The item's top folder, with its "/"; an item comes from a status record's name, so it fits.
  char top[kFStatNameSize];
  const size_t length = static_cast<size_t>(slash - item) + 1;
  if (length >= sizeof top) return false;
  std::memcpy(top, item, length);
  top[length] = '\0';
  FString tree(sourceFolder);
  tree.SetSubDir(top);
  return !LiesWithin(places->destination, tree);
}

bool SameFile(const FString& a, const FString& b) {
  if (!LiesWithin(a, b) || a.GetDirCount() != b.GetDirCount()) return false;
  return SameText(a.GetFile(), b.GetFile()) && SameText(a.GetExtension(), b.GetExtension());
}

}  // namespace Kelvo
