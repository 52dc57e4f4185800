// What the CD access module needs to know of the drive table: which slots are CD-ROM drives and
// what each holds. The library hands the module this view right after making its instance.
#pragma once

#include <cstddef>

namespace Kelvo {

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
}  // namespace OS

}  // namespace Kelvo
