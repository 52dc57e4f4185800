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

void FString::SetDrive(const char* drive) {
  Unpack();
  free(m_driveName);
  m_driveName = (drive && *drive) ? DupText(drive) : nullptr;
}

void FString::SetFile(const char* name, bool splitExt) {
  Unpack();
  free(m_fileName);
  m_fileName = nullptr;
  if (splitExt) {
    free(m_extension);
    m_extension = nullptr;
  }
  if (!name || !*name) return;
  const char* dot = strrchr(name, '.');
  if (!dot) {
    m_fileName = DupText(name);
    return;
  }
  // Without splitExt the text after the dot is dropped and the old extension stays.
  if (splitExt) m_extension = DupText(dot + 1);
  m_fileName = DupText(name, static_cast<size_t>(dot - name));
}

void FString::SetExtension(const char* ext) {
  Unpack();
  free(m_extension);
  m_extension = ext ? DupText(ext) : nullptr;
}

void FString::SetSubDir(const char* folders) {
  const int added = CountComponents(folders);
  if (added == 0) return;
  Unpack();
  m_dirs = static_cast<char**>(CheckedRealloc(m_dirs, sizeof(char*) * (m_dirCount + added)));
  const char* rest = folders;
  for (int i = 0; i < added; ++i) rest = TakeComponent(m_dirs[m_dirCount + i], rest);
  m_dirCount += added;
  CheckDirectory();
}

void FString::SetPath(const char* folders) {
  Unpack();
  ReleaseDirs();
  SetSubDir(folders);
}

bool FString::SetParentDir() {
  if (m_dirCount == 0) return false;
  Unpack();
  free(m_dirs[m_dirCount - 1]);
  if (--m_dirCount == 0) ReleaseDirs();
  return true;
}

FString& FString::operator+=(const char* text) {
  if (!text) text = "";
  Unpack();
  SetSubDir(text);
  free(m_extension);
  m_extension = nullptr;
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
