// One node of the chain of nested cursors.
#include <cstdlib>

#include "kelvo/FileRef.h"
#include "platform/Text.h"

namespace Kelvo {

FileRefList::FileRefList(FileRef* ref, const char* subDir)
    : m_ref(ref), m_next(nullptr), m_subDir(CopyText(subDir)) {}

FileRefList::~FileRefList() {
  std::free(m_subDir);
  delete m_ref;
  delete m_next;
}

}  // namespace Kelvo
