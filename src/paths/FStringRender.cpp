// Renderings of a path value in internal syntax (/C/Samples/Kick.wav) and host syntax
// (C:\Samples\Kick.wav). Each is measured first and allocated once at its exact length.
#include <cstdlib>
#include <cstring>

#include "kelvo/FString.h"
#include "paths/PathText.h"

namespace Kelvo {

namespace {

struct Syntax {
  const char* driveOpen;   // before the drive component
  const char* driveClose;  // after it
  const char* noDrive;     // in its place when there is none
  char separator;
};

constexpr Syntax kInternal{"/", "/", "", '/'};
// A drive-less path renders from the root of the current host drive.
constexpr Syntax kHost{"", ":\\", "\\", '\\'};

// Appends `length` characters; `out` always has room, as the text was measured first.
char* Put(char* out, const char* text, size_t length) {
  if (length) memcpy(out, text, length);  // `text` may be null when nothing is put
  return out + length;
}

}  // namespace

// The folder names lie back to back, each ended by a NUL that a separator replaces, so they are
// measured and copied in one piece.
size_t FString::FolderBytes() const {
  if (m_dirCount == 0) return 0;
  const char* last = m_dirs[m_dirCount - 1];
  const char* after = m_fileName ? m_fileName : m_extension ? m_extension : last + strlen(last) + 1;
  return static_cast<size_t>(after - m_dirs[0]);
}

char* FString::PutFolders(char* out, char separator) const {
  if (m_dirCount == 0) return out;
  const size_t bytes = FolderBytes();
  memcpy(out, m_dirs[0], bytes);
  for (int32_t i = 1; i < m_dirCount; ++i) out[m_dirs[i] - m_dirs[0] - 1] = separator;
  out[bytes - 1] = separator;
  return out + bytes;
}

char* FString::Render(bool hostSyntax, bool withName, bool withExt) const {
  const Syntax& syntax = hostSyntax ? kHost : kInternal;
  const size_t openLength = strlen(syntax.driveOpen);
  const size_t closeLength = strlen(syntax.driveClose);
  const size_t noDriveLength = strlen(syntax.noDrive);
  const size_t driveLength = m_driveName ? strlen(m_driveName) : 0;
  const bool name = withName && m_fileName;
  const bool ext = withExt && m_extension;
  const size_t nameLength = name ? strlen(m_fileName) : 0;
  const size_t extLength = ext ? strlen(m_extension) : 0;

  size_t length = m_driveName ? openLength + driveLength + closeLength : noDriveLength;
  length += FolderBytes() + nameLength + (ext ? extLength + 1 : 0);
  if (length == 0) return nullptr;

  char* text = static_cast<char*>(CheckedMalloc(length + 1));
  char* out = text;
  if (m_driveName) {
    out = Put(out, syntax.driveOpen, openLength);
    out = Put(out, m_driveName, driveLength);
    out = Put(out, syntax.driveClose, closeLength);
  } else {
    out = Put(out, syntax.noDrive, noDriveLength);
  }
  out = PutFolders(out, syntax.separator);
  out = Put(out, m_fileName, nameLength);
  if (ext) {
    *out++ = '.';
    out = Put(out, m_extension, extLength);
  }
  *out = '\0';
  return text;
}

char* FString::GetPath(bool withName, bool withExt) const {
  return Render(false, withName, withExt);
}

char* FString::GetPath_OS(bool withName, bool withExt) const {
  return GetWin32Path(withName, withExt);
}

char* FString::GetWin32Path(bool withName, bool withExt) const {
  return Render(true, withName, withExt);
}

char* FString::GetFile(bool withExt) const {
  const size_t nameLength = m_fileName ? strlen(m_fileName) : 0;
  const bool ext = withExt && m_extension;
  const size_t extLength = ext ? strlen(m_extension) : 0;
  const size_t length = nameLength + (ext ? extLength + 1 : 0);
  if (length == 0) return nullptr;
  char* text = static_cast<char*>(CheckedMalloc(length + 1));
  char* out = Put(text, m_fileName, nameLength);
  if (ext) {
    *out++ = '.';
    out = Put(out, m_extension, extLength);
  }
  *out = '\0';
  return text;
}

}  // namespace Kelvo
