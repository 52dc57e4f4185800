// The registry's macro calls and the path value's entry points to them: each one forwards to
// the process's macro table, which lives with the path parser.
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "paths/MacroTable.h"

namespace Kelvo {

bool FString::AddMacro(const char* name, const char* replacement) {
  return m_FSystem.AddMacro(name, replacement);
}

bool FString::RemMacro(const char* name) { return m_FSystem.RemMacro(name); }

bool FSystem::AddMacro(const char* name, const char* replacement) {
  return PathMacros().Add(name, replacement);
}

int FSystem::FindMacro(const char* name) const { return PathMacros().Find(name); }

bool FSystem::RemMacro(const char* name) { return PathMacros().Remove(name); }

const char* FSystem::GetMacroRepl(int index) const { return PathMacros().Replacement(index); }

}  // namespace Kelvo
