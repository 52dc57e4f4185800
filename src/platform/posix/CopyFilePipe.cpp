// The pipe behind CopyThroughPipe: one per thread, kept between copies (making one costs about
// as much as it saves on a small file), and given up whenever it may be unfit. A pipe is fit
// only while it is empty, is still the one this thread made (an application may close and reuse
// any descriptor), and belongs to this process: a forked child shares the pipe with its parent,
// and two processes splicing through one pipe would take each other's bytes.
#include "platform/posix/CopyFilePipe.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/CopyFilePipeTestHelper.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The most an unprivileged process may ask for (fs.pipe-max-size): the destination is written
// in pieces of this size rather than the kernel copy's 64 KiB.
constexpr int kPipeSize = 1 << 20;

// Own pipes gain nothing where the file system copies by itself (a clone, a copy on the
// server): only these copy through the page cache.
CopyPlan PlanFor(uint32_t type) {
  constexpr uint32_t kExfat = 0x2011BAB0;
  constexpr uint32_t kF2fs = 0xF2F52010;
  if (type == EXT4_SUPER_MAGIC) return CopyPlan::kOwnPipeIntoRoom;
  if (type == TMPFS_MAGIC || type == MSDOS_SUPER_MAGIC || type == kExfat || type == kF2fs) {
    return CopyPlan::kOwnPipe;
  }
  return CopyPlan::kKernelCopy;
}

class CopyPipe {
 public:
  CopyPipe() = default;
  CopyPipe(const CopyPipe&) = delete;
  CopyPipe& operator=(const CopyPipe&) = delete;
  ~CopyPipe() { Close(); }

  // Makes the pipe when this thread has none fit for use.
  bool Ready() {
    const Sys::Table& sys = Sys::Calls();
    if (m_read >= 0) {
      const bool ours = StillOurs();
      if (ours && m_owner == sys.getpid()) return true;
      // A forked child closes its copies of the parent's pipe; numbers that now lead elsewhere
      // are not this code's to close.
      if (ours) {
        Close();
      } else {
        m_read = m_write = -1;
      }
    }
    int fds[2];
    if (sys.pipe2(fds, O_CLOEXEC) != 0) return false;
    struct stat status;
    // Refused, the larger size leaves the default one, which still works.
    int size = sys.fcntl(fds[1], F_SETPIPE_SZ, kPipeSize);
    if (size <= 0) size = sys.fcntl(fds[1], F_GETPIPE_SZ, 0);
    if (sys.fstat(fds[0], &status) != 0 || size <= 0) {
      sys.close(fds[0]);
      sys.close(fds[1]);
      return false;
    }
    m_read = fds[0];
    m_write = fds[1];
    m_size = size_t(size);
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_owner = sys.getpid();
    return true;
  }

  // Closes the pipe, keeping errno.
  void Close() {
    if (m_read < 0) return;
    const int error = errno;
    Sys::Calls().close(m_read);
    Sys::Calls().close(m_write);
    m_read = m_write = -1;
    errno = error;
  }

  int ReadEnd() const { return m_read; }
  int WriteEnd() const { return m_write; }
  size_t Size() const { return m_size; }

 private:
  bool StillOurs() const {
    const Sys::Table& sys = Sys::Calls();
    struct stat read, write;
    return sys.fstat(m_read, &read) == 0 && sys.fstat(m_write, &write) == 0 &&
           S_ISFIFO(read.st_mode) && read.st_dev == m_device && read.st_ino == m_inode &&
           write.st_dev == m_device && write.st_ino == m_inode;
  }

  int m_read = -1;
  int m_write = -1;
  size_t m_size = 0;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  pid_t m_owner = 0;
};

thread_local CopyPipe t_pipe;

// The file system this thread asked about last.
struct FileSystemKind {
  bool known;
  dev_t device;
  CopyPlan plan;
};
thread_local FileSystemKind t_fileSystem{};

// Empties the pipe into `out`: `count` bytes are in it.
bool Drain(CopyPipe& pipe, int out, size_t count) {
  while (count > 0) {
    const ssize_t n =
        Sys::Calls().splice(pipe.ReadEnd(), nullptr, out, nullptr, count, SPLICE_F_MOVE);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    count -= size_t(n);
  }
  return true;
}

}  // namespace

void ForgetFileSystems() { t_fileSystem = {}; }

CopyPlan PlanCopiesOnto(int fd, dev_t device) {
  if (t_fileSystem.known && t_fileSystem.device == device) return t_fileSystem.plan;
  struct statfs fileSystem;
  if (Sys::Calls().fstatfs(fd, &fileSystem) != 0) return CopyPlan::kKernelCopy;
  t_fileSystem = {true, device, PlanFor(uint32_t(fileSystem.f_type))};
  return t_fileSystem.plan;
}

ssize_t CopyThroughPipe(int in, int out, size_t count) {
  CopyPipe& pipe = t_pipe;
  if (!pipe.Ready()) {
    errno = ENOSYS;
    return -1;
  }
  size_t moved = 0;
  while (moved < count) {
    const size_t piece = count - moved < pipe.Size() ? count - moved : pipe.Size();
    const ssize_t filled =
        Sys::Calls().splice(in, nullptr, pipe.WriteEnd(), nullptr, piece, SPLICE_F_MOVE);
    if (filled < 0 && errno == EINTR) continue;
    if (filled <= 0) {
      // Nothing is in the pipe: what was moved counts, and a failure shows on the next call.
      if (moved > 0 || filled == 0) return ssize_t(moved);
      return -1;
    }
    if (!Drain(pipe, out, size_t(filled))) {
      // Bytes left in the pipe belong to no copy any more.
      pipe.Close();
      if (errno == EINVAL || errno == ENOSYS) errno = EIO;
      return -1;
    }
    moved += size_t(filled);
  }
  return ssize_t(moved);
}

}  // namespace Platform
}  // namespace Kelvo
