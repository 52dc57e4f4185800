// The state every cursor kind shares: folder text, kind, patterns and the chain of nested
// cursors through which the top cursor walks a tree.
#include "kelvo/FileRef.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "scan/EntryText.h"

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
  // A pushed cursor that walked into its own subfolders already hands its chain over, so the
  // chain stays one line from the top folder to the innermost one.
  node->m_next = ref->m_nested;
  ref->m_nested = nullptr;

  FileRefList** link = &m_nested;
  while (*link != nullptr) link = &(*link)->m_next;
  *link = node;
  return true;
}

bool FileRef::PopFileRef() {
  if (m_nested == nullptr) return false;
  FileRefList** link = &m_nested;
  while ((*link)->m_next != nullptr) link = &(*link)->m_next;
  delete *link;
  *link = nullptr;
  return true;
}

FileRef* FileRef::GetCurrent() {
  if (m_nested == nullptr) return this;
  FileRefList* last = m_nested;
  while (last->m_next != nullptr) last = last->m_next;
  return last->m_ref;
}

void FileRef::BuildCompletePath(FStat* record) {
  if (m_nested == nullptr) return;

  // The folders are joined once, then the name moves up behind them in place. The whole path
  // is at most 1023 characters, or it is refused whole (and not descended into), never cut into
  // another name.
  char prefix[kFStatNameSize];
  size_t length = 0;
  char* name = record->name;
  name[sizeof record->name - 1] = '\0';
  const size_t nameLength = std::strlen(name);
  for (const FileRefList* node = m_nested; node != nullptr; node = node->m_next) {
    const size_t room = sizeof prefix - nameLength - length;
    const size_t add = node->m_subDir != nullptr ? strnlen(node->m_subDir, room) : 0;
    if (node->m_subDir == nullptr || add >= room) {
      ClearEntry(record);
      return;
    }
    std::memcpy(prefix + length, node->m_subDir, add);
    length += add;
  }
  std::memmove(name + length, name, nameLength + 1);
  std::memcpy(name, prefix, length);
}

}  // namespace Kelvo
