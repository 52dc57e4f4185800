// The temporary drive on Windows: letters belong to the system, and Wine's DefineDosDeviceA
// makes a letter that GetLogicalDrives shows but no file service resolves. So the run links a
// few letters to folders of their own in the prefix's dosdevices folder and names them in
// KELVO_TEST_LETTERS ("UVWXY"); a TempDrive takes one no live TempDrive holds, emptied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/OS.h"
#include "platform/win32/Win32.h"
#include "support/TempDrive.h"
#include "support/TempDriveHost.h"

namespace KelvoTest {
namespace {

namespace fs = std::filesystem;

const char* Letters() {
  const char* letters = std::getenv("KELVO_TEST_LETTERS");
  return letters != nullptr ? letters : "";
}

bool IsTestLetter(char letter) { return letter != '\0' && std::strchr(Letters(), letter); }

// Removes `path` (a "\\?\" path) and what it holds, read-only entries too, never following a
// link. The wide services in that form reach trees deeper than the host's path limit, which
// the run time's folder iteration cannot.
void RemoveDeep(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (::DeleteFileW(path.c_str()) || ::RemoveDirectoryW(path.c_str())) return;
    ADD_FAILURE() << "cannot remove " << fs::path(path).string();
    return;
  }
  WIN32_FIND_DATAW entry;
  const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") RemoveDeep(path + L"\\" + name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
  }
  if (!::RemoveDirectoryW(path.c_str())) {
    ADD_FAILURE() << "cannot remove " << fs::path(path).string();
  }
}

// Removes every entry of the drive's root; the root itself stays, being the drive.
void Empty(const std::string& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) {
    RemoveDeep(L"\\\\?\\" + entry.path().wstring());
  }
}

}  // namespace

char FirstLetterForTempDrive() {
  for (const char* letter = Letters(); *letter != '\0'; ++letter) {
    if (LiveLetters().count(*letter) == 0) return *letter;
  }
  return '\0';
}

bool AttachFolder(char letter, Kelvo::DriveType type, const char* label, std::string* folder,
                  std::string* error) {
  if (!IsTestLetter(letter) || LiveLetters().count(letter) != 0) {
    *error = std::string("not a free letter of KELVO_TEST_LETTERS (\"") + Letters() + "\")";
    return false;
  }
  // The linked folder's volume gives the drive its type and label: they are the system's.
  if (type != Kelvo::DRIVE_FIXED || (label != nullptr && label[0] != '\0')) {
    *error = "drive types and labels of folder drives belong to the system on Windows";
    return false;
  }
  *folder = std::string(1, letter) + ":\\";
  if (Kelvo::OS::GetDriveTypeA(folder->c_str()) != Kelvo::DRIVE_FIXED) {
    *error = "the letter is not linked to a folder";
    return false;
  }
  Empty(*folder);
  return true;
}

void DetachFolder(char, const std::string& folder) { Empty(folder); }

// Marked sparse, then its end set past the data; false where the volume keeps no sparse files.
bool TempDrive::SparseFile(const std::string& rest, int64_t size) const {
  WriteFile(rest);
  const HANDLE handle = ::CreateFileA(Path(rest).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool sparse =
      ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr) != 0;
  LARGE_INTEGER end;
  end.QuadPart = size;
  const bool sized = sparse && ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) != 0 &&
                     ::SetEndOfFile(handle) != 0;
  ::CloseHandle(handle);
  return sized;
}

// Windows keeps read-only as the file's attribute.
void TempDrive::MakeReadOnly(const std::string& rest) const {
  const DWORD attributes = ::GetFileAttributesA(Path(rest).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !::SetFileAttributesA(Path(rest).c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
    ADD_FAILURE() << "cannot make " << Path(rest) << " read-only";
  }
}

namespace {

// Seconds since 1970 as the 100-nanosecond ticks since 1601 of a FILETIME.
FILETIME FileTimeOf(int64_t seconds) {
  const uint64_t ticks = uint64_t(seconds + 11644473600LL) * 10000000u;
  return FILETIME{DWORD(ticks), DWORD(ticks >> 32)};
}

}  // namespace

// Through a handle, which a folder has too (the run time's _utime64 opens files only).
bool TempDrive::SetTimes(const std::string& rest, int64_t access, int64_t modification) const {
  const HANDLE handle =
      ::CreateFileA(Path(rest).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const FILETIME accessed = FileTimeOf(access);
  const FILETIME written = FileTimeOf(modification);
  const bool set = ::SetFileTime(handle, nullptr, &accessed, &written) != 0;
  ::CloseHandle(handle);
  return set;
}

// Read-only entries too, which the run time's removal keeps.
void TempDrive::Remove(const std::string& rest) const {
  RemoveDeep(L"\\\\?\\" + fs::path(Path(rest)).wstring());
}

// Through the wide services, which also see names longer than the host's path limit.
bool TempDrive::Exists(const std::string& rest) const {
  std::error_code error;
  return fs::symlink_status(Path(rest), error).type() != fs::file_type::not_found;
}

}  // namespace KelvoTest
