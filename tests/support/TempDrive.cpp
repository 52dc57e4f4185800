// The temporary drive fixture: a fresh folder on a free letter, torn down and checked at the
// end of the test.
#include "support/TempDrive.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "kelvo/Host.h"
#include "platform/OS.h"

namespace KelvoTest {
namespace {

namespace fs = std::filesystem;

// Letters held by live TempDrives: not counted as left behind by a test.
std::set<char>& LiveLetters() {
  static std::set<char> letters;
  return letters;
}

std::string NewFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/kelvo-drive-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) return std::string();
  return fs::canonical(pattern).string();
}

// Removes a tree whatever its permission bits, never following links.
void RemoveTree(const std::string& folder) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(folder, error);
}

}  // namespace

TempDrive::TempDrive(Kelvo::DriveType type, const char* label) {
  const unsigned used = Kelvo::OS::GetLogicalDrives();
  m_freeAtStart = ~used & ((1u << 26) - 1);
  m_folder = NewFolder();
  if (m_folder.empty()) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  for (int i = 0; i < 26; ++i) {
    const char letter = static_cast<char>('A' + ('T' - 'A' + i) % 26);  // T..Z, then A..S
    if (used & (1u << (letter - 'A'))) continue;
    if (Kelvo::Host::MountFolder(letter, m_folder.c_str(), type, label)) {
      m_letter = letter;
      LiveLetters().insert(letter);
      m_freeAtStart &= ~(1u << (letter - 'A'));
      return;
    }
  }
  ADD_FAILURE() << "no free drive letter for " << m_folder;
}

TempDrive::~TempDrive() {
  if (m_letter != '\0') {
    LiveLetters().erase(m_letter);
    Kelvo::Host::Unmount(m_letter);  // the test may have unmounted it already
  }
  Kelvo::Host::DispatchDeviceChanges();
  unsigned leftBehind = Kelvo::OS::GetLogicalDrives() & m_freeAtStart;
  for (const char letter : LiveLetters()) leftBehind &= ~(1u << (letter - 'A'));
  for (int n = 0; n < 26; ++n) {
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
  return std::string(1, m_letter) + ":\\" + rest;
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

}  // namespace KelvoTest
