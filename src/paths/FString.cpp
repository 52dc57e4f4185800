// The path value's lifetime: construction, deep copying (never of the selection), release, and
// the folder accessor.
#include "kelvo/FString.h"

#include <cstdlib>

#include "paths/PathText.h"

namespace Kelvo {

int FString::m_ignorePartitions = 0;

FString::FString(const char* text) {
  m_ignorePartitions = 0;
  if (text) Set(text);
}

FString::FString(const FString& other) { *this = other; }

FString& FString::operator=(const FString& other) {
  // Building or assigning any path value switches partition skipping off, even onto itself.
  m_ignorePartitions = 0;
  if (this == &other) return *this;
  Reset();
  m_flags = (m_flags & ~kDruxPathFlag) | (other.m_flags & kDruxPathFlag);
  if (other.m_flags & kPackedFlag) {
    CopyPacked(other);
    return *this;
  }
  if (other.m_driveName) m_driveName = DupText(other.m_driveName);
  if (other.m_dirCount > 0) {
    m_dirs = static_cast<char**>(CheckedMalloc(sizeof(char*) * other.m_dirCount));
    for (int32_t i = 0; i < other.m_dirCount; ++i) m_dirs[i] = DupText(other.m_dirs[i]);
    m_dirCount = other.m_dirCount;
  }
  if (other.m_fileName) m_fileName = DupText(other.m_fileName);
  if (other.m_extension) m_extension = DupText(other.m_extension);
  return *this;
}

FString::~FString() {
  Reset();
  ClearCutCopy();
}

void FString::ReleaseDirs() {
  if (!m_dirs) return;
  for (int32_t i = 0; i < m_dirCount; ++i) free(m_dirs[i]);
  free(m_dirs);
  m_dirs = nullptr;
  m_dirCount = 0;
}

// Releases the text in `field` and clears it; most fields of a value are empty, so the common
// case costs no call.
static void Release(char*& field) {
  if (!field) return;
  free(field);
  field = nullptr;
}

void FString::Reset() {
  if (m_flags & kPackedFlag) {
    free(PackedBlock());
    m_driveName = nullptr;
    m_dirs = nullptr;
    m_dirCount = 0;
    m_fileName = nullptr;
    m_extension = nullptr;
    m_flags &= ~(kDruxPathFlag | kPackedFlag);
    return;
  }
  Release(m_driveName);
  ReleaseDirs();
  Release(m_fileName);
  Release(m_extension);
  m_flags &= ~kDruxPathFlag;
}

const char* FString::GetDirectory(int index) const {
  if (index < 0 || index >= m_dirCount) return nullptr;
  return m_dirs[index];
}

}  // namespace Kelvo
