// The one form of a path value: the folder array and every component text in one block, built
// anew from the value's parts by parsing and by every edit.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathParts.h"
#include "paths/PathText.h"

namespace Kelvo {

// The array comes first when there are folders; otherwise the first text present starts the
// block.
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
  if (!last) return 0;
  return static_cast<size_t>(last + strlen(last) + 1 - PackedBlock());
}

void FString::Pack(const PathParts& value) {
  const PathPart* const parts = value.parts;
  const int32_t dirCount = value.dirCount;
  const int32_t count = dirCount + 3;
  const size_t arrayBytes = sizeof(char*) * static_cast<size_t>(dirCount);
  size_t size = arrayBytes;
  for (int32_t i = 0; i < count; ++i) {
    if (parts[i].text) size += parts[i].length + 1;
  }
  char* const block = size > 0 ? static_cast<char*>(CheckedMalloc(size)) : nullptr;

  // The texts in path order, each ended by its NUL.
  char* out = block ? block + arrayBytes : nullptr;
  auto put = [&out](const PathPart& part) -> char* {
    if (!part.text) return nullptr;
    char* const text = out;
    memcpy(text, part.text, part.length);
    out += part.length;
    *out++ = '\0';
    return text;
  };
  char* const drive = put(parts[0]);
  char** const dirs = dirCount > 0 ? reinterpret_cast<char**>(block) : nullptr;
  for (int32_t i = 0; i < dirCount; ++i) dirs[i] = put(parts[i + 1]);
  char* const file = put(parts[dirCount + 1]);
  char* const ext = put(parts[dirCount + 2]);

  // Only now: the parts may have been read from the old block.
  free(PackedBlock());
  m_driveName = drive;
  m_dirs = dirs;
  m_dirCount = dirCount;
  m_fileName = file;
  m_extension = ext;
}

}  // namespace Kelvo
