// The temporary drive on POSIX: a folder drive of the library's table, and the fixture steps
// that take POSIX calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "kelvo/Host.h"
#include "support/DriveLetters.h"
#include "support/TempDrive.h"
#include "support/TempDriveHost.h"
#include "support/TempFolder.h"

namespace KelvoTest {

char FirstLetterForTempDrive() {
  const char letter = FreeLetter('T');
  return letter != '\0' ? letter : FreeLetter('D');
}

bool AttachFolder(char letter, Kelvo::DriveType type, const char* label, std::string* folder,
                  std::string* error) {
  *folder = MakeTempFolder("kelvo-drive");
  if (folder->empty()) {
    *error = "no temporary folder";
    return false;
  }
  if (Kelvo::Host::MountFolder(letter, folder->c_str(), type, label)) return true;
  *error = Kelvo::Host::LastError();
  RemoveTree(*folder);
  return false;
}

void DetachFolder(char letter, const std::string& folder) {
  Kelvo::Host::Unmount(letter);
  RemoveTree(folder);
}

bool TempDrive::SparseFile(const std::string& rest, int64_t size) const {
  WriteFile(rest);
  return ::truncate(Path(rest).c_str(), off_t(size)) == 0;
}

void TempDrive::MakeReadOnly(const std::string& rest) const {
  struct stat status {};
  if (::stat(Path(rest).c_str(), &status) != 0 ||
      ::chmod(Path(rest).c_str(), status.st_mode & ~mode_t(0222)) != 0) {
    ADD_FAILURE() << "cannot make " << Path(rest) << " read-only";
  }
}

bool TempDrive::SetTimes(const std::string& rest, int64_t access, int64_t modification) const {
  const struct timespec times[2] = {{time_t(access), 0}, {time_t(modification), 0}};
  return ::utimensat(AT_FDCWD, Path(rest).c_str(), times, 0) == 0;
}

void TempDrive::Remove(const std::string& rest) const {
  std::error_code error;
  std::filesystem::remove_all(Path(rest), error);
  if (error) ADD_FAILURE() << "cannot remove " << Path(rest) << ": " << error.message();
}

bool TempDrive::Exists(const std::string& rest) const {
  struct stat status {};
  return ::lstat(Path(rest).c_str(), &status) == 0;
}

}  // namespace KelvoTest
