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
#include "support/TempFolder.h"

namespace KelvoTest {
namespace {

namespace fs = std::filesystem;

const char* Letters() {
  const char* letters = std::getenv("KELVO_TEST_LETTERS");
  return letters != nullptr ? letters : "";
}

bool IsTestLetter(char letter) { return letter != '\0' && std::strchr(Letters(), letter); }

// Removes every entry of the drive's root; the root itself stays, being the drive.
void Empty(const std::string& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root, error)) RemoveTree(entry.path().string());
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

bool TempDrive::SparseFile(const std::string&, int64_t) const { return false; }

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

bool TempDrive::Exists(const std::string& rest) const {
  return ::GetFileAttributesA(Path(rest).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace KelvoTest
