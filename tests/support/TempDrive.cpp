// The temporary drive fixture: a fresh folder on a free letter, torn down and checked at the
// end of the test.
#include "support/TempDrive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/DriveLetters.h"
#include "support/TempFolder.h"

namespace KelvoTest {
namespace {

namespace fs = std::filesystem;

// Letters held by live TempDrives: not counted as left behind by a test.
std::set<char>& LiveLetters() {
  static std::set<char> letters;
  return letters;
}

}  // namespace

TempDrive::TempDrive(Kelvo::DriveType type, const char* label) {
  char letter = FreeLetter('T');
  if (letter == '\0') letter = FreeLetter('D');
  if (letter == '\0') {
    ADD_FAILURE() << "no free drive letter";
    return;
  }
  Mount(letter, type, label);
}

TempDrive::TempDrive(char letter, Kelvo::DriveType type, const char* label) {
  Mount(letter, type, label);
}

void TempDrive::Mount(char letter, Kelvo::DriveType type, const char* label) {
  m_freeAtStart = ~Kelvo::OS::GetLogicalDrives() & ((1u << Kelvo::kDriveCount) - 1);
  m_folder = MakeTempFolder("kelvo-drive");
  if (m_folder.empty()) return;
  if (!Kelvo::Host::MountFolder(letter, m_folder.c_str(), type, label)) {
    ADD_FAILURE() << "cannot mount drive " << letter << ": " << Kelvo::Host::LastError();
    return;
  }
  m_letter = letter;
  LiveLetters().insert(letter);
  m_freeAtStart &= ~Bit(letter);
}

TempDrive::~TempDrive() {
  if (m_letter != '\0') {
    LiveLetters().erase(m_letter);
    Kelvo::Host::Unmount(m_letter);  // the test may have unmounted it already
  }
  Kelvo::Host::DispatchDeviceChanges();
  unsigned leftBehind = Kelvo::OS::GetLogicalDrives() & m_freeAtStart;
  for (const char letter : LiveLetters()) leftBehind &= ~Bit(letter);
  for (int n = 0; n < Kelvo::kDriveCount; ++n) {
    if (leftBehind & (1u << n)) {
      ADD_FAILURE() << "the test left drive " << static_cast<char>('A' + n) << ": mounted";
    }
  }
  if (m_folder.empty()) return;
  if (m_expectEmpty) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
      ADD_FAILURE() << "the test left " << entry.path() << " behind";
    }
  }
  RemoveTree(m_folder);
}

std::string TempDrive::Host(const std::string& rest) const {
  std::string text = std::string(1, m_letter) + ":\\" + rest;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string TempDrive::Path(const std::string& rest) const {
  return rest.empty() ? m_folder : m_folder + "/" + rest;
}

void TempDrive::MakeFolder(const std::string& rest) const {
  std::error_code error;
  fs::create_directories(Path(rest), error);
  if (error) ADD_FAILURE() << "cannot make " << Path(rest) << ": " << error.message();
}

void TempDrive::WriteFile(const std::string& rest, const std::string& contents) const {
  const fs::path path(Path(rest));
  if (path.has_parent_path()) MakeFolder(fs::relative(path.parent_path(), m_folder).string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void TempDrive::WriteFileOfSize(const std::string& rest, int64_t size) const {
  std::string contents(static_cast<size_t>(size), '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>((i % 4096) * 7 + 1);
  WriteFile(rest, contents);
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
  fs::remove_all(Path(rest), error);
  if (error) ADD_FAILURE() << "cannot remove " << Path(rest) << ": " << error.message();
}

void TempDrive::Rename(const std::string& from, const std::string& to) const {
  std::error_code error;
  fs::rename(Path(from), Path(to), error);
  if (error) ADD_FAILURE() << "cannot rename " << Path(from) << ": " << error.message();
}

bool TempDrive::Exists(const std::string& rest) const {
  struct stat status {};
  return ::lstat(Path(rest).c_str(), &status) == 0;
}

}  // namespace KelvoTest
