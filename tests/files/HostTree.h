// A fresh temporary folder mounted as a drive letter, with the host-side steps the file and scan
// tests need to lay out fixtures: files of a size, folders, read-only bits, times, and a count of
// this process's open descriptors.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/TempDrive.h"

namespace KelvoTest {

class HostTree {
 public:
  char Letter() const { return m_drive.Letter(); }

  // "X:\" followed by `relative` with every "/" as "\".
  std::string Drive(const std::string& relative = "") const {
    std::string text = std::string(1, Letter()) + ":\\" + relative;
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }

  // The host path of `relative` below the mounted folder.
  std::string Host(const std::string& relative = "") const { return m_drive.Path(relative); }

  // Folders are made with their parents.
  void Folder(const std::string& relative) const {
    std::filesystem::create_directories(Host(relative));
  }

  // A file of `size` bytes of a repeating pattern, its folder made first.
  void File(const std::string& relative, int64_t size = 0) const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    FILE* out = std::fopen(Host(relative).c_str(), "wb");
    if (out == nullptr) return;
    std::vector<unsigned char> block(4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);
    for (int64_t left = size; left > 0;) {
      const size_t n = left < int64_t(block.size()) ? size_t(left) : block.size();
      std::fwrite(block.data(), 1, n, out);
      left -= int64_t(n);
    }
    std::fclose(out);
  }

  // A file of `size` bytes with no data blocks behind it.
  bool SparseFile(const std::string& relative, int64_t size) const {
    File(relative);
    return ::truncate(Host(relative).c_str(), off_t(size)) == 0;
  }

  // Clears every write bit.
  void ReadOnly(const std::string& relative) const {
    struct stat status {};
    if (::stat(Host(relative).c_str(), &status) == 0) {
      ::chmod(Host(relative).c_str(), status.st_mode & ~mode_t(0222));
    }
  }

  bool SetTimes(const std::string& relative, int64_t access, int64_t modification) const {
    struct timespec times[2] = {{time_t(access), 0}, {time_t(modification), 0}};
    return ::utimensat(AT_FDCWD, Host(relative).c_str(), times, 0) == 0;
  }

  void Remove(const std::string& relative) const {
    std::error_code ignored;
    std::filesystem::remove_all(Host(relative), ignored);
  }

  void Rename(const std::string& from, const std::string& to) const {
    std::filesystem::rename(Host(from), Host(to));
  }

  bool HostExists(const std::string& relative) const {
    struct stat status {};
    return ::lstat(Host(relative).c_str(), &status) == 0;
  }

 private:
  TempDrive m_drive;
};

// Descriptors this process has open now (entries of /proc/self/fd, the listing's own excluded).
inline int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count - 3;  // ".", ".." and the listing's own descriptor
}

}  // namespace KelvoTest
