// Parsing of path texts: Set with its syntax classification and conversion, Set_OS for host
// syntax, and the split into the value's parts.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathLimits.h"
#include "paths/PathParts.h"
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
  // Split folds ".." folder names as it goes.
  Split(work, strlen(work));
}

void FString::Set_OS(const char* text) { SetWin32Path(text); }

void FString::SetWin32Path(const char* text) {
  Reset();
  if (!text || !*text) return;
  const size_t length = strnlen(text, kConversionTextMax + 1);
  if (length > kConversionTextMax) return;
  char work[kConversionTextMax + 1];
  memcpy(work, text, length + 1);
  UnifySeparators(work);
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
  } else if (colon && colon - work > 2 && colon[1] == '/' && strchr(work, '/') == colon + 1) {
    // A drive name longer than two characters with a root (DRUX_D:\A\PIANO, as GetPath_OS
    // renders a sampler path) becomes /DRUX_D/A/PIANO; left to Set it would read as Mac syntax
    // and gain an empty folder name. Two characters before the colon stay the sampler short
    // form (DA:\VOL\PIANO).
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
  // Only "/" runs collapse, so a doubled "\" survives as an empty folder name.
  CollapseSlashesToUnix(text);
}

void FString::Split(const char* text, size_t length) {
  if (length == 0 || length > kSetTextMax) return;
  const char* const end = text + length;
  // Decided before anything is consumed: a trailing "/" names a folder.
  const bool namesFolder = end[-1] == '/';
  const bool rooted = text[0] == '/';
  // The text fits the working buffer, so there are few enough "/" to note here.
  const char* slashes[kSetTextMax];
  const int32_t closed = FindSlashes(text + rooted, end, slashes);
  // The parts in path order. Each "/" closes the component before it, the first of a rooted
  // text being the drive; `rest` is left at the text after the last "/".
  PathPart parts[kSetTextMax + 3];
  parts[0] = PathPart{nullptr, 0};
  PathPart* component = rooted ? parts : parts + 1;
  const char* rest = text + rooted;
  for (int32_t i = 0; i < closed; ++i) {
    component[i] = PathPart{rest, static_cast<size_t>(slashes[i] - rest)};
    rest = slashes[i] + 1;
  }
  int32_t dirCount = rooted ? closed - 1 : closed;
  if (rooted && closed == 0) {
    // An unclosed first component (/C) is the drive alone.
    if (rest < end) parts[0] = PathPart{rest, static_cast<size_t>(end - rest)};
    rest = end;
    dirCount = 0;
  }
  FoldParentNames(parts + 1, dirCount);
  PathPart& file = parts[dirCount + 1];
  PathPart& ext = parts[dirCount + 2];
  file = ext = PathPart{nullptr, 0};
  if (!namesFolder && rest < end) {
    // Only the last dot counts; an extension needs at least one character after it.
    const char* dot = strrchr(rest, '.');
    file = PathPart{rest, static_cast<size_t>((dot ? dot : end) - rest)};
    if (dot && dot + 1 < end) ext = PathPart{dot + 1, static_cast<size_t>(end - dot - 1)};
  }
  Pack(PathParts{parts, dirCount});
}

}  // namespace Kelvo
