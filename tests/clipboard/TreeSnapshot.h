// Everything below a host folder as a map from relative path to contents, for tests that check
// what a paste made, kept and removed. Folders appear with a trailing "/" and no contents.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace KelvoTest {

using TreeSnapshot = std::map<std::string, std::string>;

inline std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below `folder`, never following links; empty when the folder is missing.
inline TreeSnapshot Snapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  TreeSnapshot tree;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = fs::relative(it->path(), folder).generic_string();
    if (it->is_directory(error) && !it->is_symlink(error)) {
      tree[relative + "/"] = "";
    } else {
      tree[relative] = FileContents(it->path().string());
    }
  }
  return tree;
}

// The entries of `tree` below `prefix` (which ends with "/"), named relative to it.
inline TreeSnapshot Below(const TreeSnapshot& tree, const std::string& prefix) {
  TreeSnapshot part;
  for (const auto& entry : tree) {
    if (entry.first.size() > prefix.size() && entry.first.compare(0, prefix.size(), prefix) == 0) {
      part[entry.first.substr(prefix.size())] = entry.second;
    }
  }
  return part;
}

}  // namespace KelvoTest
