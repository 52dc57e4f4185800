// The state every cursor kind shares: folder text, kind, patterns and the chain of nested
// cursors through which the top cursor walks a tree.
#include "kelvo/FileRef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scan/EntryText.h"

namespace Kelvo {

namespace {

constexpr size_t kPrefixBytes = kFStatNameSize;
}  // namespace

FileRef::FileRef(char* folder, int kind, const char* patterns)
    : m_patterns(patterns),
      m_kind(kind),
      m_open(true),
      m_nested(nullptr),
      m_folder(folder),
      m_prefixLength(0),
      m_unnamedNodes(0),
      m_deepest(nullptr),
      m_matchesEveryName(MatchesEveryName(patterns)) {}

FileRef::~FileRef() {
  std::free(m_folder);
  delete m_nested;
}

bool FileRef::AppendToPrefix(const FileRefList* node) {
  if (!m_prefix) {
    m_prefix.reset(new (std::nothrow) char[kPrefixBytes]);
    if (!m_prefix) return false;
  }
  for (; node != nullptr; node = node->m_next) {
    if (node->m_subDir == nullptr) {
      ++m_unnamedNodes;
      continue;
    }
    const size_t length = std::strlen(node->m_subDir);
    // Bytes past the buffer are only counted: such a prefix is refused whole, never copied.
    if (m_prefixLength < kPrefixBytes) {
      std::memcpy(m_prefix.get() + m_prefixLength, node->m_subDir,
                  std::min(length, kPrefixBytes - m_prefixLength));
    }
    m_prefixLength += length;
  }
  return true;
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
  ref->m_deepest = nullptr;
  if (!AppendToPrefix(node)) {
    delete node;
    return false;
  }
  if (m_deepest != nullptr) {
    m_deepest->m_next = node;
  } else {
    m_nested = node;
  }
  m_deepest = node;
  while (m_deepest->m_next != nullptr) m_deepest = m_deepest->m_next;
  return true;
}

bool FileRef::PopFileRef() {
  if (m_nested == nullptr) return false;
  FileRefList* above = nullptr;
  if (m_nested != m_deepest) {
    above = m_nested;
    while (above->m_next != m_deepest) above = above->m_next;
  }
  if (m_deepest->m_subDir == nullptr) {
    --m_unnamedNodes;
  } else {
    m_prefixLength -= std::strlen(m_deepest->m_subDir);
  }
  delete m_deepest;
  m_deepest = above;
  if (above != nullptr) {
    above->m_next = nullptr;
  } else {
    m_nested = nullptr;
  }
  return true;
}

void FileRef::BuildCompletePath(FStat* record) {
  if (m_nested == nullptr) return;

  // The whole path is at most 1023 characters, or it is refused whole (and not descended
  // into), never cut into another name.
  char* name = record->name;
  name[sizeof record->name - 1] = '\0';
  const size_t nameLength = NameLength(name);
  if (m_unnamedNodes != 0 || m_prefixLength + nameLength >= sizeof record->name) {
    ClearEntry(record);
    return;
  }
  std::memmove(name + m_prefixLength, name, nameLength + 1);
  std::memcpy(name, m_prefix.get(), m_prefixLength);
}

}  // namespace Kelvo
