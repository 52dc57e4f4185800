// Host file streams over glibc's fopencookie: stdio keeps its buffering, every transfer below
// it is a call through the system-call table.
#include "platform/posix/HostStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The cookie is the descriptor itself: nothing to allocate, nothing to lose on a failure.
void* CookieOf(int fd) { return reinterpret_cast<void*>(static_cast<intptr_t>(fd)); }
int FdOf(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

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
// late write error) still reaches fclose.
int CloseStream(void* cookie) { return Sys::Calls().close(FdOf(cookie)); }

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
  if ((openFlags & O_APPEND) && sys.lseek(fd, 0, SEEK_END) < 0) return nullptr;
  const cookie_io_functions_t functions = {ReadStream, WriteStream, SeekStream, CloseStream};
  return sys.fopencookie(CookieOf(fd), StreamMode(openFlags), functions);
}

}  // namespace Platform
}  // namespace Kelvo
