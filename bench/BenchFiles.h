// Host trees for the file-operation benchmarks: a folder of their own under $TMPDIR (or /tmp)
// with room checked first, files of a given size, a drive letter for it, and removal at the end.
#pragma once

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kelvo/Host.h"

namespace KelvoBench {

// A fresh, empty folder named `name` below the temporary folder; empty when it cannot be made
// or its file system has fewer than `room` bytes free.
inline std::string FreshFolder(const char* name, uint64_t room) {
  const char* base = std::getenv("TMPDIR");
  const std::string folder = std::string(base != nullptr && *base ? base : "/tmp") + "/" + name;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (!std::filesystem::create_directories(folder, error)) return "";
  struct statvfs status {};
  if (::statvfs(folder.c_str(), &status) != 0 ||
      uint64_t(status.f_bavail) * status.f_frsize < room) {
    std::filesystem::remove_all(folder, error);
    return "";
  }
  return folder;
}

// A file of `size` bytes: `pattern` written over and over when given, else a sparse file.
inline bool MakeFile(const std::string& path, uint64_t size, const std::vector<char>* pattern) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool done = true;
  if (pattern == nullptr) {
    done = ::ftruncate(fd, off_t(size)) == 0;
  } else {
    for (uint64_t left = size; left > 0 && done;) {
      const size_t n = left < pattern->size() ? size_t(left) : pattern->size();
      const ssize_t written = ::write(fd, pattern->data(), n);
      done = written > 0;
      if (done) left -= uint64_t(written);
    }
  }
  return ::close(fd) == 0 && done;
}

// The first free letter from K: on, mounted on `folder`; '\0' when none is free.
inline char MountFree(const std::string& folder) {
  for (char letter = 'K'; letter <= 'Z'; ++letter) {
    if (Kelvo::Host::MountFolder(letter, folder.c_str())) {
      Kelvo::Host::DispatchDeviceChanges();
      return letter;
    }
  }
  return '\0';
}

inline void Unmount(char letter) {
  if (letter != '\0') Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
}

inline void RemoveTree(const std::string& folder) {
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace KelvoBench
