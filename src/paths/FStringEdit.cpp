// Piecewise editing of a path value: drive, file name, extension, folder names, appending
// relative texts and enumeration records, and the audio-type tests of the extension.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathText.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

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
  char name[sizeof record.name + 1];
  const size_t length = strnlen(record.name, sizeof record.name);
  memcpy(name, record.name, length);
  name[length] = '\0';
  if (length > 0 && name[length - 1] == '/') {
    SetSubDir(name);
  } else if (memchr(name, '/', length) != nullptr) {
    SetSubDir(name);
    SetFile(AfterLastSlash(name), splitExt);
  } else {
    SetFile(name, splitExt);
  }
  return *this;
}

bool FString::IsWaveFile() const { return m_extension && EqualNoCase(m_extension, "WAV"); }

bool FString::IsAIFFFile() const { return m_extension && EqualNoCase(m_extension, "AIF"); }

}  // namespace Kelvo
