// The table of path macros: growing, searching and shrinking the array of caller-owned pairs.
#include "paths/MacroTable.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Kelvo {

namespace {

// Initialized as a constant, so ready before any code of the library runs; nothing to destroy.
static_assert(std::is_trivially_destructible<MacroTable>::value, "the table is never destroyed");
MacroTable g_pathMacros;

}  // namespace

MacroTable& PathMacros() { return g_pathMacros; }

bool MacroTable::Add(const char* name, const char* replacement) {
  // A pair without a name could never be found and would break every lookup's comparison.
  if (name == nullptr) return false;
  void* grown = std::realloc(m_pairs, sizeof(Pair) * (static_cast<size_t>(m_count) + 1));
  if (grown == nullptr) return false;  // the table stays as it was
  m_pairs = static_cast<Pair*>(grown);
  m_pairs[m_count] = Pair{name, replacement};
  ++m_count;
  return true;
}

int MacroTable::Find(const char* name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < m_count; ++i) {
    if (std::strcmp(m_pairs[i].name, name) == 0) return i;
  }
  return -1;
}

bool MacroTable::Remove(const char* name) {
  const int index = Find(name);
  if (index < 0) return false;
  std::memmove(m_pairs + index, m_pairs + index + 1,
               sizeof(Pair) * static_cast<size_t>(m_count - index - 1));
  --m_count;
  if (m_count == 0) Release();
  return true;
}

const char* MacroTable::Replacement(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return m_pairs[index].replacement;
}

void MacroTable::Release() {
  std::free(m_pairs);
  m_pairs = nullptr;
  m_count = 0;
}

}  // namespace Kelvo
