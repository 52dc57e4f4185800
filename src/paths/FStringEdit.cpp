// Piecewise editing of a path value: drive, file name, extension, folder names, appending
// relative texts and enumeration records, and the audio-type tests of the extension.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kelvo/FString.h"
#include "paths/PathText.h"

namespace Kelvo {

namespace {

// ASCII comparison without regard to case, independent of the locale.
bool EqualsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

// The text after the last "/", or all of `text` when it holds none.
const char* AfterLastSlash(const char* text) {
  const char* slash = strrchr(text, '/');
  return slash ? slash + 1 : text;
}

}  // namespace

// Each setter copies its argument before releasing anything: the argument may be a text of
// this very value.
void FString::SetDrive(const char* drive) {
  const UnpackedBlock held = Unpack();
  char* const copy = (drive && *drive) ? DupText(drive) : nullptr;
  free(m_driveName);
  m_driveName = copy;
}

void FString::SetFile(const char* name, bool splitExt) {
  const UnpackedBlock held = Unpack();
  char* fileName = nullptr;
  char* extension = nullptr;
  if (name && *name) {
    const char* dot = strrchr(name, '.');
    // Without splitExt the text after the dot is dropped and the old extension stays.
    if (dot && splitExt) extension = DupText(dot + 1);
    fileName = dot ? DupText(name, static_cast<size_t>(dot - name)) : DupText(name);
  }
  free(m_fileName);
  m_fileName = fileName;
  if (splitExt) {
    free(m_extension);
    m_extension = extension;
  }
}

void FString::SetExtension(const char* ext) {
  const UnpackedBlock held = Unpack();
  char* const copy = ext ? DupText(ext) : nullptr;
  free(m_extension);
  m_extension = copy;
}

void FString::SetSubDir(const char* folders) {
  const int added = CountComponents(folders);
  if (added == 0) return;
  const UnpackedBlock held = Unpack();
  m_dirs = static_cast<char**>(CheckedRealloc(m_dirs, sizeof(char*) * (m_dirCount + added)));
  const char* rest = folders;
  for (int i = 0; i < added; ++i) rest = TakeComponent(m_dirs[m_dirCount + i], rest);
  m_dirCount += added;
  CheckDirectory();
}

void FString::SetPath(const char* folders) {
  const UnpackedBlock held = Unpack();
  // A text without "/" appends nothing and is not read again once the names are gone: it may
  // be one of them.
  if (CountComponents(folders) == 0) {
    ReleaseDirs();
    return;
  }
  ReleaseDirs();
  SetSubDir(folders);
}

bool FString::SetParentDir() {
  if (m_dirCount == 0) return false;
  const UnpackedBlock held = Unpack();
  free(m_dirs[m_dirCount - 1]);
  if (--m_dirCount == 0) ReleaseDirs();
  return true;
}

FString& FString::operator+=(const char* text) {
  if (!text) text = "";
  const UnpackedBlock held = Unpack();
  SetSubDir(text);
  // Replacing the file name with its extension also releases the old extension.
  SetFile(AfterLastSlash(text), true);
  return *this;
}

FString& FString::AppendFStat(const FStat& record, bool splitExt) {
  // The record is filled elsewhere; never read past its name field even when unterminated.
  const std::string name(record.name, strnlen(record.name, sizeof(record.name)));
  if (!name.empty() && name.back() == '/') {
    SetSubDir(name.c_str());
  } else if (name.find('/') != std::string::npos) {
    SetSubDir(name.c_str());
    SetFile(AfterLastSlash(name.c_str()), splitExt);
  } else {
    SetFile(name.c_str(), splitExt);
  }
  return *this;
}

bool FString::IsWaveFile() const { return m_extension && EqualsNoCase(m_extension, "WAV"); }

bool FString::IsAIFFFile() const { return m_extension && EqualsNoCase(m_extension, "AIF"); }

}  // namespace Kelvo
