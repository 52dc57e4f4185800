// Temporary folders for tests: made with mkdtemp, removed with their whole tree.
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace KelvoTest {

namespace fs = std::filesystem;

std::string MakeTempFolder(const char* prefix) {
  const char* root = std::getenv("TMPDIR");
  const std::string pattern =
      std::string(root != nullptr && root[0] != '\0' ? root : "/tmp") + "/" + prefix + "-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder " << pattern;
    return std::string();
  }
  std::error_code error;
  const fs::path canonical = fs::canonical(text.data(), error);
  return error ? std::string(text.data()) : canonical.string();
}

void RemoveTree(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code error;
  // Folders without the owner's bits could not be emptied.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(folder, error);
}

}  // namespace KelvoTest
