// The path value's lifetime: construction, deep copying (never of the selection), release, and
// the folder accessor.
#include "kelvo/FString.h"

#include <cstdlib>
#include <cstring>

#include "kelvo/FCutCopyParams.h"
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
  const char* const from = other.PackedBlock();
  if (!from) return *this;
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
  return *this;
}

FString::~FString() {
  Reset();
  ClearCutCopy();
}

void FString::ClearCutCopy() {
  delete m_cutCopy;
  m_cutCopy = nullptr;
}

void FString::Reset() {
  free(PackedBlock());
  m_driveName = nullptr;
  m_dirs = nullptr;
  m_dirCount = 0;
  m_fileName = nullptr;
  m_extension = nullptr;
  m_flags &= ~kDruxPathFlag;
}

const char* FString::GetDirectory(int index) const {
  if (index < 0 || index >= m_dirCount) return nullptr;
  return m_dirs[index];
}

}  // namespace Kelvo
