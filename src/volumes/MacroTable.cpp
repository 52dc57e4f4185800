// The registry's table of path macros: pairs of caller-owned name and replacement texts, kept
// in the order they were added. The expansion itself lives with the path parser.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"

namespace Kelvo {

bool FString::AddMacro(const char* name, const char* replacement) {
  return m_FSystem.AddMacro(name, replacement);
}

bool FString::RemMacro(const char* name) { return m_FSystem.RemMacro(name); }

bool FSystem::AddMacro(const char* name, const char* replacement) {
  // A pair without a name could never be found and would break every lookup's comparison.
  if (name == nullptr) return false;
  void* grown = std::realloc(m_macros, sizeof(Macro) * (static_cast<size_t>(m_macroCount) + 1));
  if (grown == nullptr) return false;  // the table stays as it was
  m_macros = static_cast<Macro*>(grown);
  m_macros[m_macroCount] = Macro{name, replacement};
  ++m_macroCount;
  return true;
}

int FSystem::FindMacro(const char* name) const {
  if (name == nullptr) return -1;
  for (int i = 0; i < m_macroCount; ++i) {
    if (std::strcmp(m_macros[i].name, name) == 0) return i;
  }
  return -1;
}

bool FSystem::RemMacro(const char* name) {
  const int index = FindMacro(name);
  if (index < 0) return false;
  std::memmove(m_macros + index, m_macros + index + 1,
               sizeof(Macro) * static_cast<size_t>(m_macroCount - index - 1));
  --m_macroCount;
  if (m_macroCount == 0) {
    std::free(m_macros);
    m_macros = nullptr;
  }
  return true;
}

const char* FSystem::GetMacroRepl(int index) const {
  if (index < 0 || index >= m_macroCount) return nullptr;
  return m_macros[index].replacement;
}

}  // namespace Kelvo
