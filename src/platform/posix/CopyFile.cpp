// CopyFileA: the source's bytes go through the kernel's fast paths into a pending file beside
// the destination, which takes the source's permission bits and modification time and is then
// renamed into place.
#include "platform/posix/CopyFile.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/CopyFilePipe.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/PendingFile.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// Large pieces keep the calls few; the kernel moves them without a copy through user space.
constexpr size_t kKernelPiece = size_t(1) << 30;
// With a progress to tell, a piece takes a fraction of a second on a fast disk.
constexpr size_t kReportedPiece = size_t(1) << 25;
constexpr size_t kBufferSize = size_t(1) << 17;

// Tried in this order, each going on where the one before stopped; the own pipe only where it
// beats the kernel's copy (CopyFilePipe.h).
enum class Way { kOwnPipe, kCopyRange, kSendfile, kReadWrite };

Way NextWay(Way way) { return way == Way::kReadWrite ? way : Way(int(way) + 1); }

// Failures that say only that this way does not serve these two files.
bool WayUnsupported(Way way, int error) {
  if (way == Way::kCopyRange) {
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL ||
           error == EBADF;
  }
  return error == EINVAL || error == ENOSYS;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    const int error = errno;
    if (m_fd >= 0) Sys::Calls().close(m_fd);
    errno = error;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Gives back the room taken beyond `size`.
bool TrimTo(int fd, off_t size) {
  return RetryInterrupted([&] { return Sys::Calls().ftruncate(fd, size); }) == 0;
}

}  // namespace

bool CopyContents(int in, PosixPendingFile* out, off_t size, const OS::CopyProgress* progress) {
  const Sys::Table& sys = Sys::Calls();
  const size_t piece = progress != nullptr ? kReportedPiece : kKernelPiece;
  const CopyPlan plan = PlanCopiesOnto(out->Descriptor(), out->Device());
  Way way = plan == CopyPlan::kKernelCopy ? Way::kCopyRange : Way::kOwnPipe;
  // The size stays what is written, should the source end early; the room is only advice.
  const bool roomTaken = plan == CopyPlan::kOwnPipeIntoRoom && size > 0 &&
                         sys.fallocate(out->Descriptor(), FALLOC_FL_KEEP_SIZE, 0, size) == 0;
  std::unique_ptr<char[]> buffer;
  off_t copied = 0;
  for (;;) {
    ssize_t n;
    if (way == Way::kOwnPipe) {
      // Asked for no more than the rest, it needs no further call to find the end.
      const size_t rest =
          size > copied && uint64_t(size - copied) < piece ? size_t(size - copied) : piece;
      n = CopyThroughPipe(in, out->Descriptor(), rest);
    } else if (way == Way::kCopyRange) {
      n = sys.copy_file_range(in, nullptr, out->Descriptor(), nullptr, piece, 0);
    } else if (way == Way::kSendfile) {
      n = sys.sendfile(out->Descriptor(), in, nullptr, piece);
    } else {
      if (!buffer) buffer.reset(new (std::nothrow) char[kBufferSize]);
      if (!buffer) {
        errno = ENOMEM;
        return false;
      }
      n = sys.read(in, buffer.get(), kBufferSize);
      if (n > 0 && !out->Write(buffer.get(), static_cast<size_t>(n))) return false;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      if (way == Way::kReadWrite || !WayUnsupported(way, errno)) return false;
      way = NextWay(way);
      continue;
    }
    if (n == 0) {
      // Some file systems answer 0 before the end to the kernel's copies; a plain read has the
      // last word on where the file ends.
      if (copied >= size) return true;
      // A source that ended early leaves no room taken beyond its end.
      if (way == Way::kReadWrite) return !roomTaken || TrimTo(out->Descriptor(), copied);
      way = NextWay(way);
      continue;
    }
    copied += n;
    if (progress != nullptr && !progress->report(progress->context, int64_t(copied))) {
      errno = ECANCELED;
      return false;
    }
    // The size it had when opened is what is copied; asking once more for the end would cost
    // a call for every file.
    if (size > 0 && copied >= size) return true;
  }
}

namespace {

// `in`'s status, when it is a regular file: a folder is refused with EISDIR, anything else
// (a FIFO, a device) with EINVAL.
bool RegularFileStatus(int in, struct stat* status) {
  if (in < 0 || Sys::Calls().fstat(in, status) != 0) return false;
  if (S_ISREG(status->st_mode)) return true;
  errno = S_ISDIR(status->st_mode) ? EISDIR : EINVAL;
  return false;
}

bool CopyOnto(int in, const struct stat& status, std::unique_ptr<PosixPendingFile> out,
              const OS::CopyProgress* progress = nullptr) {
  if (!out || !CopyContents(in, out.get(), status.st_size, progress)) return false;
  out->TakeStatusOf(status);
  return out->Commit();
}

// O_NONBLOCK: a FIFO in the source's place must not stop the copy before it is refused.
constexpr int kSourceFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

}  // namespace

bool CopyResolvedFile(const std::string& source, const std::string& destination,
                      bool failIfExists) {
  const Descriptor in(RetryInterrupted(
      [&] { return Sys::Calls().open(source.c_str(), kSourceFlags | O_NOFOLLOW, 0); }));
  struct stat status;
  return RegularFileStatus(in.Get(), &status) &&
         CopyOnto(in.Get(), status, PosixPendingFile::Begin(destination, failIfExists));
}

}  // namespace Platform

bool HostService::CopyFileA(const char* source, const char* destination, bool failIfExists,
                            const CopyProgress* progress) {
  const Platform::Descriptor in(
      Platform::OpenHostPath(source, Platform::kSourceFlags, 0, Platform::LastLink::kKeep));
  struct stat status;
  return Platform::RegularFileStatus(in.Get(), &status) &&
         Platform::CopyOnto(in.Get(), status,
                            Platform::PosixPendingFile::BeginHost(destination, failIfExists),
                            progress);
}

}  // namespace Kelvo
