// What the CD access module needs of the host layer: the drive table's view (which slots are
// CD-ROM drives and what each holds) and the system-call table its reads go through. The
// library hands the module both right after making its instance.
#pragma once

#include <cstddef>

namespace Kelvo {

namespace Sys {
struct Table;  // platform/posix/Syscalls.h; opaque to everything above the host layer
}  // namespace Sys

struct DiscSlot {
  bool isCDDrive;       // the slot is a CD-ROM drive
  bool hasDisc;         // it holds a disc (an image, or an optical drive's device)
  bool isDevice;        // the source is an optical drive, not an image file
  unsigned generation;  // changes whenever the slot's disc changes (insert, eject, unmount)
  char source[1024];    // the image file or device path, NUL-terminated
};

class DiscSlots {
 public:
  // Fills `out` for drive number `drive` (0 = A .. 25 = Z); false outside that range.
  virtual bool Describe(int drive, DiscSlot* out) const = 0;
  // The slot's current generation, cheap enough to ask before every read.
  virtual unsigned Generation(int drive) const = 0;

 protected:
  ~DiscSlots() = default;
};

namespace OS {
// The drive table's view for the CD access module.
const DiscSlots* DriveTableDiscSlots();
// The process's one system-call table, for the CD access module to make its calls through, so
// that a test patching an entry reaches the module's reads too.
const Sys::Table* SystemCallTable();
}  // namespace OS

}  // namespace Kelvo
