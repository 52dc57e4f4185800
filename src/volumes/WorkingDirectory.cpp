// The working directory through path values: reading and changing it, the registry's stack of
// at most 16 saved directories, and completing relative paths.
#include <cstdlib>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "platform/Text.h"
#include "volumes/CurrentDir.h"

namespace Kelvo {

namespace {

// Changes to the folder part of `directory` (a path naming a file changes to its folder).
bool ChangeToFolderOf(const FString& directory) {
  char* text = directory.GetPath_OS(false, false);
  const bool changed = ChangeCurrentDir(text);
  std::free(text);
  return changed;
}

}  // namespace

bool FSystem::GetCurrentWD(FString& result) {
  char* text = GetCurrentDirText();
  if (text == nullptr) return false;
  result.Set_OS(text);
  std::free(text);
  return true;
}

bool FSystem::SetCurrentWD(const FString& directory) { return ChangeToFolderOf(directory); }

bool FSystem::PushCWD() {
  if (m_depth >= kMaxSavedDirs) return false;
  char* text = GetCurrentDirText();
  if (text == nullptr) return false;
  FString current;
  current.Set_OS(text);
  std::free(text);
  char* saved = current.GetPath(false, false);
  if (saved == nullptr) return false;
  m_savedDirs[m_depth] = saved;
  ++m_depth;
  return true;
}

bool FSystem::PopCWD() {
  if (m_depth <= 0) return false;
  --m_depth;
  char* saved = m_savedDirs[m_depth];
  m_savedDirs[m_depth] = nullptr;
  FString directory(saved);
  std::free(saved);
  return ChangeToFolderOf(directory);
}

bool FString::GetCWD(FString& result) { return m_FSystem.GetCurrentWD(result); }

bool FString::SetCWD(const FString& directory) { return m_FSystem.SetCurrentWD(directory); }

bool FString::PushCWD(const FString& directory) {
  if (!m_FSystem.PushCWD()) return false;
  return m_FSystem.SetCurrentWD(directory);
}

bool FString::PopCWD() { return m_FSystem.PopCWD(); }

bool FString::MakeAbsolute() {
  if (isAbsolute()) return true;
  FString current;
  char* text = GetCurrentDirText();
  if (text == nullptr) return false;
  current.Set_OS(text);
  std::free(text);
  return CompleteWith(current);
}

}  // namespace Kelvo
