// The packed form of a path value: the folder array and every component text in one block,
// made by parsing and copying, and given back its per-text allocations before any edit.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathText.h"

namespace Kelvo {

// The array comes first when there are folders; otherwise the first text present starts the
// block, as Split lays it out.
char* FString::PackedBlock() const {
  if (m_dirs) return reinterpret_cast<char*>(m_dirs);
  if (m_driveName) return m_driveName;
  return m_fileName ? m_fileName : m_extension;
}

// The texts lie in the block in path order, so the last one present ends the part in use.
size_t FString::PackedSize() const {
  const char* last = m_extension  ? m_extension
                     : m_fileName ? m_fileName
                     : m_dirCount ? m_dirs[m_dirCount - 1]
                                  : m_driveName;
  return static_cast<size_t>(last + strlen(last) + 1 - PackedBlock());
}

void FString::BlockRelease::operator()(char* block) const { free(block); }

FString::UnpackedBlock FString::Unpack() {
  if (!(m_flags & kPackedFlag)) return nullptr;
  UnpackedBlock block(PackedBlock());
  if (m_driveName) m_driveName = DupText(m_driveName);
  if (m_dirCount > 0) {
    char** dirs = static_cast<char**>(CheckedMalloc(sizeof(char*) * m_dirCount));
    for (int32_t i = 0; i < m_dirCount; ++i) dirs[i] = DupText(m_dirs[i]);
    m_dirs = dirs;
  }
  if (m_fileName) m_fileName = DupText(m_fileName);
  if (m_extension) m_extension = DupText(m_extension);
  m_flags &= ~kPackedFlag;
  return block;
}

void FString::CopyPacked(const FString& other) {
  const char* const from = other.PackedBlock();
  const size_t size = other.PackedSize();
  char* const block = static_cast<char*>(CheckedMalloc(size));
  memcpy(block, from, size);
  // Every pointer keeps its offset into the block.
  auto moved = [&](const char* text) { return text ? block + (text - from) : nullptr; };
  m_driveName = moved(other.m_driveName);
  if (other.m_dirCount > 0) {
    m_dirs = reinterpret_cast<char**>(block);
    for (int32_t i = 0; i < other.m_dirCount; ++i) m_dirs[i] = moved(other.m_dirs[i]);
    m_dirCount = other.m_dirCount;
  }
  m_fileName = moved(other.m_fileName);
  m_extension = moved(other.m_extension);
  m_flags |= kPackedFlag;
}

}  // namespace Kelvo
