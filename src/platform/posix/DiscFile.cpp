// Descriptor handling and positioned reads for disc sources, through the system-call table.
#include "platform/DiscFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <limits>

#include "platform/posix/Syscalls.h"

namespace Kelvo {

DiscFile::~DiscFile() {
  if (m_fd >= 0) m_calls->close(m_fd);
}

DiscFile& DiscFile::operator=(DiscFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) m_calls->close(m_fd);
    m_calls = other.m_calls;
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

DiscFile DiscFile::Open(const Sys::Table& calls, const char* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return DiscFile();
  }
  // O_NONBLOCK also for images: reads of a regular file ignore it, and a FIFO named by an
  // image or a cue sheet then opens at once, to be refused as no regular file, instead of
  // waiting for a writer that never comes.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  int fd;
  do {
    fd = calls.open(path, flags, 0);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? DiscFile(calls, fd) : DiscFile();
}

bool DiscFile::RegularFileSize(uint64_t* out) const {
  struct stat info;
  if (m_fd < 0 || m_calls->fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *out = uint64_t(info.st_size);
  return true;
}

namespace {

void IdentityOf(const struct stat& info, DiscFileIdentity* out) {
  out->device = uint64_t(info.st_dev);
  out->inode = uint64_t(info.st_ino);
  out->size = uint64_t(info.st_size);
  out->modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  out->changed = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

}  // namespace

bool DiscFile::Identify(DiscFileIdentity* out) const {
  struct stat info;
  if (m_fd < 0 || m_calls->fstat(int(m_fd), &info) != 0) return false;
  IdentityOf(info, out);
  return true;
}

bool DiscFile::IdentifyPath(const Sys::Table& calls, const char* path, DiscFileIdentity* out) {
  struct stat info;
  if (!path || calls.fstatat(AT_FDCWD, path, &info, 0) != 0) return false;
  IdentityOf(info, out);
  return true;
}

uint64_t DiscFile::CoarseMilliseconds(const Sys::Table& calls) {
  struct timespec now;
  if (calls.clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return 0;
  return uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
}

bool DiscFile::IsBlockDevice() const {
  struct stat info;
  return m_fd >= 0 && m_calls->fstat(m_fd, &info) == 0 && S_ISBLK(info.st_mode);
}

namespace {

constexpr uint64_t kLastOffset = uint64_t(std::numeric_limits<off_t>::max());

// Goes on after a first pread of `size` bytes at `offset` answered `got` short of them:
// retries on EINTR and continues after short reads. Out of line, so that the one pread that
// usually does it all needs no loop around it.
__attribute__((noinline)) bool ReadOn(const Sys::Table& calls, int fd, uint64_t offset, size_t size,
                                      char* to, ssize_t got) {
  for (;;) {
    if (got < 0 && errno != EINTR) return false;
    if (got == 0) return false;
    if (got > 0) {
      to += got;
      size -= size_t(got);
      offset += uint64_t(got);
      if (size == 0) return true;
    }
    // off_t is signed: a position beyond its range cannot be on the file.
    if (offset > kLastOffset) return false;
    got = calls.pread(fd, to, size, off_t(offset));
  }
}

}  // namespace

int DiscFile::ReadExactly(uint64_t offset, size_t size, void* out) const noexcept {
  if (m_fd < 0) return 0;
  if (size == 0) return 1;
  if (offset > kLastOffset) return 0;
  const ssize_t got = m_calls->pread(int(m_fd), out, size, off_t(offset));
  if (got >= 0 && size_t(got) == size) return 1;
  return ReadOn(*m_calls, int(m_fd), offset, size, static_cast<char*>(out), got) ? 1 : 0;
}

namespace {

// Goes on after a first preadv of `vectors` at `offset` answered `got` short of them: retries
// on EINTR and continues after short reads. Out of line, as ReadOn.
__attribute__((noinline)) bool ReadScatteredOn(const Sys::Table& calls, int fd, uint64_t offset,
                                               struct iovec* vectors, int count, ssize_t got) {
  for (;;) {
    if (got < 0 && errno != EINTR) return false;
    if (got == 0) return false;
    if (got > 0) {
      offset += uint64_t(got);
      // The vectors filled whole are done; one filled in part goes on where it stopped.
      size_t left = size_t(got);
      while (count > 0 && left >= vectors->iov_len) {
        left -= vectors->iov_len;
        ++vectors;
        --count;
      }
      if (count > 0 && left > 0) {
        vectors->iov_base = static_cast<char*>(vectors->iov_base) + left;
        vectors->iov_len -= left;
      }
    }
    // Empty vectors left at the front would make a read of nothing look like the file's end.
    while (count > 0 && vectors->iov_len == 0) {
      ++vectors;
      --count;
    }
    if (count == 0) return true;
    if (offset > kLastOffset) return false;
    got = calls.preadv2(fd, vectors, std::min(count, IOV_MAX), off_t(offset), 0);
  }
}

}  // namespace

bool DiscFile::ReadScatteredAt(uint64_t offset, struct iovec* vectors, int count,
                               size_t bytes) const noexcept {
  if (m_fd < 0 || count < 0) return false;
  if (bytes == 0) return true;
  if (offset > kLastOffset) return false;
  const ssize_t got =
      m_calls->preadv2(int(m_fd), vectors, std::min(count, IOV_MAX), off_t(offset), 0);
  if (got >= 0 && size_t(got) == bytes) return true;
  return ReadScatteredOn(*m_calls, int(m_fd), offset, vectors, count, got);
}

bool DiscFile::Cached(uint64_t offset) const {
  if (m_fd < 0 || offset > uint64_t(std::numeric_limits<off_t>::max())) return false;
  char byte;
  struct iovec vector = {&byte, 1};
  // RWF_NOWAIT answers EAGAIN rather than wait for the medium.
  return m_calls->preadv2(m_fd, &vector, 1, off_t(offset), RWF_NOWAIT) == 1;
}

void DiscFile::WillNeed(uint64_t offset, uint64_t size) const {
  constexpr uint64_t kLimit = uint64_t(std::numeric_limits<off_t>::max());
  // A length of 0 would advise everything to the end of the file.
  if (m_fd < 0 || size == 0 || offset > kLimit || size > kLimit - offset) return;
  m_calls->posix_fadvise(m_fd, off_t(offset), off_t(size), POSIX_FADV_WILLNEED);
}

}  // namespace Kelvo
