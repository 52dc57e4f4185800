// Optical drive reads on Windows: positioned reads of the drive's volume handle, which the
// system's own CD-ROM driver bounds in time.
#include "platform/OpticalDriveRead.h"

namespace Kelvo {

bool ReadOpticalDrive(const DiscFile& drive, DriveReadState*, uint64_t offset, size_t size,
                      void* out) {
  return drive.ReadAt(offset, size, out);
}

}  // namespace Kelvo
