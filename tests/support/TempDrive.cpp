// The temporary drive fixture: a fresh folder on a free letter, torn down and checked at the
// end of the test. How the letter is given the folder is the host's (TempDriveHost.h).
#include "support/TempDrive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/DriveLetters.h"
#include "support/TempDriveHost.h"

namespace KelvoTest {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::set<char>& LiveLetters() {
  static std::set<char> letters;
  return letters;
}

TempDrive::TempDrive(Kelvo::DriveType type, const char* label) {
  char letter = FirstLetterForTempDrive();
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
  std::string error;
  if (!AttachFolder(letter, type, label, &m_folder, &error)) {
    ADD_FAILURE() << "cannot mount drive " << letter << ": " << error;
    m_folder.clear();
    return;
  }
  m_letter = letter;
  LiveLetters().insert(letter);
  m_freeAtStart &= ~Bit(letter);
}

TempDrive::~TempDrive() {
  if (m_letter != '\0') LiveLetters().erase(m_letter);
  if (m_expectEmpty && !m_folder.empty()) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folder, error)) {
      ADD_FAILURE() << "the test left " << entry.path() << " behind";
    }
  }
  // The test may have unmounted the drive already.
  if (m_letter != '\0') DetachFolder(m_letter, m_folder);
  Kelvo::Host::DispatchDeviceChanges();
  unsigned leftBehind = Kelvo::OS::GetLogicalDrives() & m_freeAtStart;
  for (const char letter : LiveLetters()) leftBehind &= ~Bit(letter);
  for (int n = 0; n < Kelvo::kDriveCount; ++n) {
    if (leftBehind & (1u << n)) {
      ADD_FAILURE() << "the test left drive " << static_cast<char>('A' + n) << ": mounted";
    }
  }
}

std::string TempDrive::Host(const std::string& rest) const {
  std::string text = std::string(1, m_letter) + ":\\" + rest;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

std::string TempDrive::Path(const std::string& rest) const {
  if (rest.empty()) return m_folder;
  // A drive's root ("U:\\") ends in its separator already.
  const char last = m_folder.empty() ? '/' : m_folder.back();
  std::string path = last == '/' || last == '\\' ? m_folder + rest : m_folder + "/" + rest;
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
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

void TempDrive::Rename(const std::string& from, const std::string& to) const {
  std::error_code error;
  fs::rename(Path(from), Path(to), error);
  if (error) ADD_FAILURE() << "cannot rename " << Path(from) << ": " << error.message();
}

}  // namespace KelvoTest
