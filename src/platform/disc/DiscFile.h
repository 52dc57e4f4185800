// An open file descriptor of a disc source (image file or optical drive), closed with the
// object, and the one positioned-read loop every source uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo {

class DiscFile {
 public:
  DiscFile() = default;
  explicit DiscFile(int fd) : m_fd(fd) {}
  ~DiscFile();
  DiscFile(DiscFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
  DiscFile& operator=(DiscFile&& other) noexcept;
  DiscFile(const DiscFile&) = delete;
  DiscFile& operator=(const DiscFile&) = delete;

  // Opens read-only and without waiting (an empty tray, a FIFO); retries on EINTR. Check
  // IsOpen() afterwards, errno says why it is not.
  static DiscFile Open(const char* path);

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // Size in bytes from fstat; false when fstat fails or it is not a regular file.
  bool RegularFileSize(uint64_t* out) const;
  // Reads exactly `size` bytes at `offset`, retrying on EINTR and continuing after short
  // reads; false on an error or when the file ends first.
  bool ReadAt(uint64_t offset, size_t size, void* out) const;

 private:
  int m_fd = -1;
};

}  // namespace Kelvo
