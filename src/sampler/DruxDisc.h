// The one reader through which the sampler code reaches a disc: sectors and byte ranges of one
// drive, read through the CD access module, with every position computed in 64 bits and
// checked against the module's signed 32-bit interface before it is asked for.
#pragma once

#include <cstdint>

#include "cdaccess/CDInterface.h"
#include "kelvo/FSDrux.h"
#include "sampler/CDInterfaceLoader.h"

namespace Kelvo {

class DruxDisc {
 public:
  // `drive` is passed to the module as given: the drive number (0 = A .. 25 = Z) or its
  // letter code ('A' .. 'Z').
  explicit DruxDisc(int drive) : m_drive(drive) {}

  // Whether the CD access module was loaded.
  static bool Available();

  // Sector `sector` (2048 bytes) into `out`; false when it lies beyond 2^31 bytes, the module
  // is missing or the read fails.
  bool ReadSector(int64_t sector, void* out) const;
  // `size` bytes (1 .. 8192) from byte `offset` into `out`; `flag` as the module takes it.
  // Inline, as the next one: a sampler file's reads come through them.
  bool ReadBytes(int64_t offset, int64_t size, void* out, int flag = 1) const {
    if (CDIL.m_cd == nullptr || out == nullptr) return false;
    if (size < 1 || size > kDruxBlockSize || !FitsInterface(offset, size)) return false;
    return CDIL.m_cd->ReadCDData(m_drive, long(offset), long(size), out, flag) != 0;
  }
  // `size` bytes (1 or more) of file contents from byte `offset` into `out` in one request,
  // past the drive's cache.
  bool ReadRun(int64_t offset, int64_t size, void* out) const {
    if (CDIL.m_cd == nullptr || out == nullptr) return false;
    if (size < 1 || !FitsInterface(offset, size)) return false;
    return CDIL.m_cd->ReadCDRun(m_drive, long(offset), long(size), out) != 0;
  }
  // Advice that the ranges will be read soon; a range outside the module's positions is left
  // out.
  void WillRead(CDRange* ranges, int count) const;
  // Whether the drive's medium reads ahead on WillRead's advice (not an optical drive).
  bool TakesAdvice() const {
    return CDIL.m_cd != nullptr && CDIL.m_cd->TakesAdviceCD(m_drive) != 0;
  }
  // Whether the drive holds a disc that is still the one it read (an image not rewritten).
  bool StillTheSame() const { return CDIL.m_cd != nullptr && CDIL.m_cd->CheckCD(m_drive) != 0; }
  // The table of contents into a buffer of kTocResponseBytes, which this zeroes first.
  bool ReadToc(uint8_t* out) const;

  // Byte position of byte `inside` of block `block` of the partition starting at sector
  // `partStart`.
  static int64_t BlockByte(int64_t partStart, int64_t block, int64_t inside = 0) {
    return (partStart + int64_t(kDruxSectorsPerBlock) * block) * kDruxSectorSize + inside;
  }
  // Whether bytes [offset, offset + size) lie below 2^31: the module takes signed 32-bit
  // positions.
  static bool FitsInterface(int64_t offset, int64_t size) {
    return offset >= 0 && size >= 0 && offset <= kInterfaceLimit - size;
  }

 private:
  static constexpr int64_t kInterfaceLimit = int64_t(1) << 31;

  int m_drive;
};

}  // namespace Kelvo
