// The state every cursor kind shares: folder text, kind, patterns and the chain of nested
// cursors through which the top cursor walks a tree.
#include "kelvo/FileRef.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/EntryText.h"
#include "common/WalkFailures.h"

namespace Kelvo {

FileRef::FileRef(char* folder, int kind, const char* patterns)
    : m_patterns(patterns), m_kind(kind), m_open(true), m_nested(nullptr), m_folder(folder) {}

FileRef::~FileRef() {
  std::free(m_folder);
  delete m_nested;
}

bool FileRef::PushFileRef(FileRef* ref, const char* subDir) {
  FileRefList* node = new (std::nothrow) FileRefList(ref, subDir);
  if (node == nullptr) {
    delete ref;
    return false;
  }
  if (subDir != nullptr && node->m_subDir == nullptr) {
    delete node;  // and the cursor it holds
    return false;
  }
  // A pushed cursor that walked into its own subfolders already hands its chain over, so the
  // chain stays one line from the top folder to the innermost one.
  node->m_next = ref->m_nested;
  ref->m_nested = nullptr;
  FileRefList** end = &m_nested;
  while (*end != nullptr) end = &(*end)->m_next;
  *end = node;
  return true;
}

bool FileRef::PopFileRef() {
  if (m_nested == nullptr) return false;
  FileRefList** deepest = &m_nested;
  while ((*deepest)->m_next != nullptr) deepest = &(*deepest)->m_next;
  delete *deepest;
  *deepest = nullptr;
  return true;
}

FileRef* FileRef::GetCurrent() {
  if (m_nested == nullptr) return this;
  const FileRefList* deepest = m_nested;
  while (deepest->m_next != nullptr) deepest = deepest->m_next;
  return deepest->m_ref;
}

void FileRef::BuildCompletePath(FStat* record) {
  if (m_nested == nullptr) return;

  // The whole path is at most 1023 characters, or it is refused whole (and not descended
  // into), never cut into another name; the folder that holds it is told of as unread.
  const auto refuse = [&]() {
    if (m_failures != nullptr) {
      m_failures->Add(GetCurrent()->m_folder, nullptr, WalkFailure::kPathTooLong);
    }
    ClearEntry(record);
  };
  // The folder texts are a few characters each: copied byte by byte, they cost less than a
  // library call apiece, and the name moves once, in place.
  char prefix[sizeof record->name];
  size_t length = 0;
  for (const FileRefList* node = m_nested; node != nullptr; node = node->m_next) {
    // A node without a text names no folder, so no path can be made through it.
    if (node->m_subDir == nullptr) return refuse();
    for (const char* text = node->m_subDir; *text != '\0'; ++text) {
      if (length == sizeof prefix - 1) return refuse();
      prefix[length++] = *text;
    }
  }
  record->name[sizeof record->name - 1] = '\0';
  const size_t nameLength = NameLength(record->name);
  if (nameLength >= sizeof record->name - length) return refuse();
  std::memmove(record->name + length, record->name, nameLength + 1);
  std::memcpy(record->name, prefix, length);
}

}  // namespace Kelvo
