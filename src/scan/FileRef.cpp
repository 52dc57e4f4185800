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
constexpr size_t kShortText = 2 * kNameWord;

// Puts `prefix` (at most two words long, in a buffer of at least two words) in front of a name
// shorter than two words, reading and writing whole words: the name is read from the words the
// step has just written, so the read need not wait for stores of other sizes. False, with
// nothing done, when the texts are longer or words cannot be read so here.
bool PrependToShortName(char* name, size_t nameLength, const char* prefix, size_t prefixLength) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (nameLength >= kShortText || prefixLength > kShortText) return false;
  uint64_t words[2];
  std::memcpy(words, name, sizeof words);
  // Only the name and its NUL move; whatever lies past them is written as zeros.
  const size_t bits = 8 * nameLength;
  if (bits < 64) {
    words[0] &= (uint64_t(1) << bits) - 1;
    words[1] = 0;
  } else {
    words[1] &= (uint64_t(1) << (bits - 64)) - 1;
  }
  std::memcpy(name, prefix, kShortText);
  std::memcpy(name + prefixLength, words, sizeof words);
  return true;
#else
  (void)name;
  (void)nameLength;
  (void)prefix;
  (void)prefixLength;
  return false;
#endif
}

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
    // Zeroed, so its first words can be copied whole whatever the prefix's length.
    m_prefix.reset(new (std::nothrow) char[kPrefixBytes]());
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
  if (subDir != nullptr && node->m_subDir == nullptr) {
    delete node;  // and the cursor it holds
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
  if (PrependToShortName(name, nameLength, m_prefix.get(), m_prefixLength)) return;
  std::memmove(name + m_prefixLength, name, nameLength + 1);
  std::memcpy(name, m_prefix.get(), m_prefixLength);
}

}  // namespace Kelvo
