// The CD access component's interface, shared by the module (which implements it) and the
// library (which loads the module and calls it through these virtual slots only).
//
// A drive is named either by its number (0 = A .. 25 = Z) or by its letter code (65 .. 90);
// any other value fails. Every read answers nonzero on success; byte positions are signed
// 32-bit, and a read that reaches past the end of the disc fails.
#pragma once

#include <cstddef>

namespace Kelvo {

class DiscSlots;
namespace Sys {
struct Table;
}  // namespace Sys

// Size of the buffer ReadTOC fills: an MMC READ TOC response of up to 99 tracks and the
// lead-out.
constexpr size_t kTocResponseBytes = 1284;

// A range of bytes on a disc.
struct CDRange {
  long offset;
  long size;
};

class CDDrive {
 public:
  // Drops the drive's cached sectors.
  virtual void ClearCache() = 0;

 protected:
  virtual ~CDDrive() = default;

 public:
  // Blocks of 8192 bytes the drive's cache holds now; never more than its fixed bound (64).
  virtual unsigned long CachedBlocks() const = 0;
};

class CDInterface {
 public:
  virtual ~CDInterface() = default;
  // Exactly 2048 bytes of sector `sector` into `buffer`.
  virtual int ReadCDSector(int drive, long sector, void* buffer, int flag) = 0;
  // `size` (1 .. 8192) bytes from byte `offset`, across sectors.
  virtual int ReadCDData(int drive, long offset, long size, void* buffer, int flag) = 0;
  // The drive object of drive number `drive`, owned by the instance; null for a slot that is
  // not a CD-ROM drive.
  virtual CDDrive* GetDriveByIntIndex(int drive) = 0;
  // The table of contents as an MMC READ TOC response (format 0) into a buffer of
  // kTocResponseBytes the caller has zeroed: byte 3 the last track, byte 5 the first track's
  // ADR/control byte.
  virtual int ReadTOC(int drive, void* buffer) = 0;
  // The drive table the instance reads, and the system-call table it makes every call through
  // (the library's own, so that one patched entry reaches both). The library calls this once,
  // before any read; until then, and while either is null, every read fails.
  virtual void Attach(const DiscSlots* slots, const Sys::Table* calls) = 0;
  // `size` bytes (1 or more, the whole run on the disc) from byte `offset` straight into
  // `buffer`, in as few requests to the medium as it allows; for runs of file blocks longer
  // than ReadCDData takes. Leaves the drive's cache as it is.
  virtual int ReadCDRun(int drive, long offset, long size, void* buffer) = 0;
  // Advice that the `count` ranges (ascending, apart from one another) will be read soon, so
  // that the medium can be read ahead in disc order; what lies past the end of the disc is
  // ignored. Nonzero when the drive holds a disc.
  virtual int WillReadCD(int drive, const CDRange* ranges, int count) = 0;
  // Nonzero when the drive holds a disc and, for an image, the image is still the one it
  // opened (no other file at its path, none of its files written since). An image that
  // changed is taken as gone: this and every read fail until the drive's disc changes.
  virtual int CheckCD(int drive) = 0;
  // Nonzero when the drive holds a disc whose medium reads ahead on WillReadCD's advice; zero
  // for an optical drive, which reads only what it is asked for, so that a reader that knows
  // what it will read may read it ahead itself.
  virtual int TakesAdviceCD(int drive) = 0;
};

// The module's one export, "CreateCDInstance".
using CreateCDInstanceFn = CDInterface* (*)();

}  // namespace Kelvo
