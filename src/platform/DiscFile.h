// An open file descriptor of a disc source (image file or optical drive), closed with the
// object, and the one positioned-read loop every source uses. Every call goes through the
// system-call table the file was opened with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/IoVector.h"

namespace Kelvo {

namespace Sys {
struct Table;
}  // namespace Sys

// What tells one version of a file from another: the file itself (device and inode, or volume
// and file index), its size and the times it was last written and changed.
struct DiscFileIdentity {
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  int64_t modified;  // nanoseconds, or the host's own unit
  int64_t changed;

  bool operator==(const DiscFileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified == other.modified && changed == other.changed;
  }
};

class DiscFile {
 public:
  DiscFile() = default;
  ~DiscFile();
  DiscFile(DiscFile&& other) noexcept : m_calls(other.m_calls), m_fd(other.m_fd) {
    other.m_fd = -1;
  }
  DiscFile& operator=(DiscFile&& other) noexcept;
  DiscFile(const DiscFile&) = delete;
  DiscFile& operator=(const DiscFile&) = delete;

  // Opens read-only and without waiting (an empty tray, a FIFO); retries on EINTR. Check
  // IsOpen() afterwards, errno says why it is not. `calls` must outlive the file.
  static DiscFile Open(const Sys::Table& calls, const char* path);

  bool IsOpen() const { return m_fd >= 0; }
  // The descriptor, or on Windows the handle's value (never -1 while open on either).
  intptr_t Fd() const { return m_fd; }
  // The table the file makes its calls through; only while it is open.
  const Sys::Table& Calls() const { return *m_calls; }
  // Size in bytes from fstat; false when fstat fails or it is not a regular file.
  bool RegularFileSize(uint64_t* out) const;
  // The open file's identity as it is now; false when it cannot be had.
  bool Identify(DiscFileIdentity* out) const;
  // The identity of the file `path` names now; false (errno set) when it cannot be had.
  static bool IdentifyPath(const Sys::Table& calls, const char* path, DiscFileIdentity* out);
  // A clock in milliseconds that only goes forward, coarse and cheap to read.
  static uint64_t CoarseMilliseconds(const Sys::Table& calls);
  // Whether fstat says the file is a block device (an optical drive's, say): the CD-ROM calls
  // are asked only of one, as another kind of device may read their numbers otherwise.
  bool IsBlockDevice() const;
  // Reads exactly `size` bytes at `offset`, retrying on EINTR and continuing after short
  // reads; false on an error or when the file ends first.
  bool ReadAt(uint64_t offset, size_t size, void* out) const {
    return ReadExactly(offset, size, out) != 0;
  }
  // ReadAt answering 1 or 0, as the CD access module's reads do: a read of the module that
  // ends in it hands the answer on as its own, with no frame of its own left to return
  // through after the system call. Throws nothing.
  int ReadExactly(uint64_t offset, size_t size, void* out) const noexcept;
  // Reads the bytes from `offset` on into `vectors` in order, each filled whole, in one call
  // where the kernel allows; retries on EINTR and continues after short reads. `bytes` is the
  // vectors' total length, so that a call that reads them all needs no walk over them.
  // `vectors` may be consumed (its entries advanced). False on an error or when the file ends
  // first. Throws nothing.
  bool ReadScatteredAt(uint64_t offset, struct iovec* vectors, int count,
                       size_t bytes) const noexcept;
  // Whether the byte at `offset` is in the page cache, so that reading it would not wait for
  // the medium; false when that cannot be told.
  bool Cached(uint64_t offset) const;
  // Tells the kernel that bytes [offset, offset + size) will be read soon. Only advice: nothing
  // fails.
  void WillNeed(uint64_t offset, uint64_t size) const;

 private:
  DiscFile(const Sys::Table& calls, intptr_t fd) : m_calls(&calls), m_fd(fd) {}

  const Sys::Table* m_calls = nullptr;
  intptr_t m_fd = -1;
};

}  // namespace Kelvo
