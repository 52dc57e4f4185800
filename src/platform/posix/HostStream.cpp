// Host file streams over glibc's fopencookie: stdio keeps its buffering, every transfer below
// it is a call through the system-call table.
#include "platform/posix/HostStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// What a stream holds besides stdio's own state. glibc gives a cookie stream no direct path
// for large reads: every byte is copied through the buffer, one buffer per read call. With
// 64 KiB (stdio's own would be 8 KiB) that is still faster than fdopen's direct reads of 16 KiB
// pieces, as it takes a quarter of the calls.
struct Cookie {
  static constexpr size_t kBufferBytes = 64 * 1024;
  int fd;
  char buffer[kBufferBytes];
};

int FdOf(void* cookie) { return static_cast<Cookie*>(cookie)->fd; }

// -1 makes stdio mark the stream failed (ferror), 0 is the end of the file.
ssize_t ReadStream(void* cookie, char* buffer, size_t size) {
  ssize_t got;
  do {
    got = Sys::Calls().read(FdOf(cookie), buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

// stdio takes any count short of `size` as a failed write and must not be given a negative
// one: go on after short writes, and answer what reached the file.
ssize_t WriteStream(void* cookie, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = Sys::Calls().write(FdOf(cookie), data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int SeekStream(void* cookie, off64_t* offset, int whence) {
  const off_t at = Sys::Calls().lseek(FdOf(cookie), static_cast<off_t>(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

// Linux releases the descriptor even when close fails, so it is never retried; the failure (a
// late write error) still reaches fclose. stdio has written out the buffer before this call
// and does not touch it afterwards.
int CloseStream(void* cookie) {
  const int result = Sys::Calls().close(FdOf(cookie));
  delete static_cast<Cookie*>(cookie);
  return result;
}

// The stream's mode, from the flags the descriptor was really opened with (the caller's mode
// text may hold letters stdio would read differently).
const char* StreamMode(int openFlags) {
  const bool append = (openFlags & O_APPEND) != 0;
  switch (openFlags & O_ACCMODE) {
    case O_RDONLY:
      return "r";
    case O_WRONLY:
      return append ? "a" : "w";
    default:
      return append ? "a+" : "r+";
  }
}

}  // namespace

FILE* OpenHostStream(int fd, int openFlags) {
  const Sys::Table& sys = Sys::Calls();
  // fopen's "a" starts at the end (ftell answers the size); "a+" starts reading at the start.
  if ((openFlags & O_APPEND) && (openFlags & O_ACCMODE) == O_WRONLY &&
      sys.lseek(fd, 0, SEEK_END) < 0) {
    return nullptr;
  }
  std::unique_ptr<Cookie> cookie(new (std::nothrow) Cookie);
  if (!cookie) {
    errno = ENOMEM;
    return nullptr;
  }
  cookie->fd = fd;
  const cookie_io_functions_t functions = {ReadStream, WriteStream, SeekStream, CloseStream};
  FILE* stream = sys.fopencookie(cookie.get(), StreamMode(openFlags), functions);
  if (stream == nullptr) return nullptr;
  // Before any transfer, as setvbuf requires; from here on the stream owns the cookie.
  std::setvbuf(stream, cookie->buffer, _IOFBF, Cookie::kBufferBytes);
  cookie.release();
  return stream;
}

}  // namespace Platform
}  // namespace Kelvo
