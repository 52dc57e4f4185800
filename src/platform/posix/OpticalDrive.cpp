// Disc presence and ejection for optical drives, through the patchable system-call table.
#include "platform/posix/OpticalDrive.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The ioctl's answer on the opened drive, or -1.
int Ask(const std::string& device, unsigned long request, void* argument) {
  const Sys::Table& sys = Sys::Calls();
  // O_NONBLOCK: an empty drive must open all the same.
  const int fd = sys.open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The drive's node may have been replaced since it was added; another kind of device would
  // read the CD-ROM request numbers as its own.
  struct stat status;
  int answer = -1;
  if (sys.fstat(fd, &status) == 0) {
    if (S_ISBLK(status.st_mode)) {
      answer = sys.ioctl(fd, request, argument);
    } else {
      errno = ENOTBLK;
    }
  }
  const int error = errno;
  sys.close(fd);
  errno = error;
  return answer;
}

}  // namespace

bool OpticalDiscPresent(const std::string& device) {
  void* currentSlot = reinterpret_cast<void*>(static_cast<intptr_t>(CDSL_CURRENT));
  const int status = Ask(device, CDROM_DRIVE_STATUS, currentSlot);
  if (status >= 0) return status == CDS_DISC_OK;
  // A block device without a CD-ROM interface (a loop device, a disc copied onto a stick)
  // holds its medium while it has a size of a sector or more.
  if (errno != ENOTTY && errno != EINVAL && errno != ENOSYS) return false;
  uint64_t bytes = 0;
  return Ask(device, BLKGETSIZE64, &bytes) == 0 && bytes >= 2048;
}

bool EjectOpticalDisc(const std::string& device) { return Ask(device, CDROMEJECT, nullptr) == 0; }

}  // namespace Platform
}  // namespace Kelvo
