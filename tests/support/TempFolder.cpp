// Temporary folders for tests: made under the host's temporary folder with a fresh name,
// removed with their whole tree.
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace KelvoTest {

namespace fs = std::filesystem;

std::string MakeTempFolder(const char* prefix) {
  std::error_code error;
  // $TMPDIR, else /tmp on POSIX; %TMP% on Windows.
  const fs::path root = fs::temp_directory_path(error);
  if (error) {
    ADD_FAILURE() << "no temporary folder: " << error.message();
    return std::string();
  }
  std::random_device seed;
  std::mt19937 random(seed());
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(prefix) + "-";
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    const fs::path folder = root / name;
    // create_directory answers false for a name that is taken: try another.
    if (fs::create_directory(folder, error)) {
      const fs::path canonical = fs::canonical(folder, error);
      return error ? folder.string() : canonical.string();
    }
    if (error) break;
  }
  ADD_FAILURE() << "cannot make a temporary folder in " << root.string() << ": " << error.message();
  return std::string();
}

void RemoveTree(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code error;
  // Folders without the owner's bits could not be emptied, nor read-only files on Windows.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(folder, error);
}

}  // namespace KelvoTest
