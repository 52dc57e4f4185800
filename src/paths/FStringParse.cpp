// Parsing of path texts: Set with its syntax classification and conversion, Set_OS for host
// syntax, the split into fields, and the folding of ".." folder names.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathLimits.h"
#include "paths/PathText.h"

namespace Kelvo {

namespace {

bool StartsWithDrux(const char* text) { return strncmp(text, "/DRUX", 5) == 0; }

bool HoldsBackslash(const char* text) { return strchr(text, '\\') != nullptr; }

// Whether "DRUX" lies wholly before position `end` of `text`.
bool DruxBefore(const char* text, size_t end) {
  for (size_t i = 0; i + 4 <= end; ++i) {
    if (memcmp(text + i, "DRUX", 4) == 0) return true;
  }
  return false;
}

}  // namespace

int FString::CheckOld_Drux(const char* text) {
  const char* colon = strchr(text, ':');
  if (!colon) {
    if (text[0] == '/' && strncmp(text + 1, "DRUX", 4) == 0) return 4;
    return HoldsBackslash(text) ? 1 : 0;
  }
  const size_t position = static_cast<size_t>(colon - text);
  switch (position) {
    case 1:
      return (colon[1] == '/' || colon[1] == '\\') ? 1 : 2;
    case 2:
      return strchr(colon + 1, ':') ? 2 : 5;
    case 6:
      return HoldsBackslash(text) ? 1 : 2;
    default:
      if (DruxBefore(text, position)) return 6;
      return HoldsBackslash(text) ? 1 : 2;
  }
}

void FString::Set(const char* text) {
  Reset();
  if (!text || !*text) return;
  const size_t length = strnlen(text, kSetTextMax + 1);
  if (length > kSetTextMax) return;
  char work[kSetTextMax + 1];
  memcpy(work, text, length + 1);

  if (!ReplaceMacros(work)) return;
  bool drux = false;
  bool converted = true;
  switch (CheckOld_Drux(work)) {
    case 0:
      break;
    case 1:
      DOS2UNIX(work);
      drux = StartsWithDrux(work);
      break;
    case 2:
      converted = MAC2UNIX(work);
      drux = StartsWithDrux(work);
      break;
    case 4:
      drux = true;
      break;
    case 5:
      converted = DruxDOS2UNIX(work);
      drux = true;
      break;
    case 6:
      converted = DruxMAC2UNIX(work);
      drux = true;
      break;
    default:
      return;
  }
  // A text that macros or conversion reduce to nothing names nothing.
  if (!converted || !work[0]) return;
  if (drux) m_flags |= kDruxPathFlag;
  Split(work);
  CheckDirectory();
}

void FString::Set_OS(const char* text) { SetWin32Path(text); }

void FString::SetWin32Path(const char* text) {
  Reset();
  if (!text || !*text) return;
  const size_t length = strnlen(text, kConversionTextMax + 1);
  if (length > kConversionTextMax) return;
  char work[kConversionTextMax + 1];
  memcpy(work, text, length + 1);
  ReplaceChar(work, '\\', '/');
  CollapseSlashes(work);
  const char* colon = strchr(work, ':');
  if (work[1] == ':') {
    work[1] = work[0];
    work[0] = '/';
    if (work[2] != '/' && work[2] != '\0') {
      // C:Folder names Folder on drive C, not a drive called CFolder.
      const size_t converted = strlen(work);
      if (converted + 1 > kConversionTextMax) return;
      memmove(work + 3, work + 2, converted - 1);
      work[2] = '/';
    }
  } else if (colon && colon[1] == '/' && strchr(work, '/') == colon + 1) {
    // A longer drive name with a root (DRUX_D:\A\PIANO, as GetPath_OS renders a sampler path)
    // becomes /DRUX_D/A/PIANO; left to Set it would gain an empty folder name.
    memmove(work + 1, work, static_cast<size_t>(colon - work));
    work[0] = '/';
  } else if (work[0] == '/') {
    memmove(work, work + 1, strlen(work));
  }
  Set(work);
}

void FString::DOS2UNIX(char* text) {
  // The result is never longer than the text: the colon's place goes to the leading "/".
  if (char* colon = strchr(text, ':')) {
    memmove(text + 1, text, static_cast<size_t>(colon - text));
    text[0] = '/';
  } else if (text[0] == '/' || text[0] == '\\') {
    memmove(text, text + 1, strlen(text));
  }
  CollapseSlashes(text);
  ReplaceChar(text, '\\', '/');
}

void FString::Split(const char* text) {
  const size_t length = strlen(text);
  // Decided before anything is consumed: a trailing "/" names a folder.
  const bool namesFolder = length > 0 && text[length - 1] == '/';
  const char* rest = text;
  if (*rest == '/') {
    ++rest;
    const char* next = TakeComponent(m_driveName, rest);
    if (!next) {
      // An unclosed first component (/C) is the drive alone.
      if (*rest) m_driveName = DupText(rest);
      return;
    }
    rest = next;
  }
  const int count = CountComponents(rest);
  if (count > 0) {
    m_dirs = static_cast<char**>(CheckedMalloc(sizeof(char*) * count));
    for (int i = 0; i < count; ++i) rest = TakeComponent(m_dirs[i], rest);
    m_dirCount = count;
  }
  if (!namesFolder) SplitLastComponent(rest);
}

void FString::SplitLastComponent(const char* component) {
  const char* dot = strrchr(component, '.');
  if (!dot) {
    m_fileName = DupText(component);
    return;
  }
  m_fileName = DupText(component, static_cast<size_t>(dot - component));
  if (dot[1]) m_extension = DupText(dot + 1);
}

bool FString::CheckDirectory() {
  int32_t i = 0;
  while (i < m_dirCount) {
    if (strcmp(m_dirs[i], "..") != 0) {
      ++i;
      continue;
    }
    if (i == 0) return false;
    free(m_dirs[i - 1]);
    free(m_dirs[i]);
    memmove(m_dirs + i - 1, m_dirs + i + 1, sizeof(char*) * (m_dirCount - i - 1));
    m_dirCount -= 2;
    --i;  // the name after the pair now stands where its predecessor stood
  }
  if (m_dirCount == 0) ReleaseDirs();
  return true;
}

}  // namespace Kelvo
