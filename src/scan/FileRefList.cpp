// One node of the chain of nested cursors.
#include <cstdlib>

#include "kelvo/FileRef.h"
#include "paths/PathText.h"

namespace Kelvo {

FileRefList::FileRefList(FileRef* ref, const char* subDir)
    : m_ref(ref), m_next(nullptr), m_subDir(subDir != nullptr ? DupText(subDir) : nullptr) {}

FileRefList::~FileRefList() {
  std::free(m_subDir);
  delete m_ref;
  delete m_next;
}

}  // namespace Kelvo
