// One interface for every place a disc's sectors come from: an image in one of its formats or
// an optical drive. Everything above reads 2048-byte user-data sectors through it.
//
// Sources are hostile input: every position is 64-bit and checked against the disc's size
// before it is read; a read past the end fails like any failed read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/DiscSectors.h"
#include "platform/Status.h"

namespace Kelvo {

namespace Sys {
struct Table;
}  // namespace Sys
class DiscFile;

// A range of user-data bytes on a disc.
struct DiscRange {
  uint64_t offset;
  uint64_t size;
};

// Where the disc's user data from its byte 0 on lies in one file, sector after sector: the
// sector at LBA n starts at file byte `base` + n * `stride`, its 2048 payload bytes
// `dataOffset` bytes into it. A plain image's whole file (stride 2048), a BIN/CUE image's first
// data track. `file` is null when the disc has no such stretch.
struct DirectData {
  const DiscFile* file;
  uint64_t base;
  uint32_t stride;
  uint32_t dataOffset;
  uint64_t bytes;  // user-data bytes that lie so, from byte 0 of the disc
};

class SectorSource {
 public:
  virtual ~SectorSource() = default;

  // Number of 2048-byte user-data sectors on the disc.
  virtual uint64_t SectorCount() const = 0;
  // Reads `count` whole sectors from `first` into `out` (count * 2048 bytes).
  virtual bool ReadSectors(uint64_t first, uint32_t count, void* out) = 0;
  // Reads `size` bytes of user data from byte `offset` (which may lie inside a sector) straight
  // into `out`, in as few system calls as the source allows.
  virtual bool ReadBytes(uint64_t offset, size_t size, void* out) = 0;
  virtual bool ReadToc(Toc* out) = 0;
  // Advice that the user data in `ranges` (ascending, apart from one another) will be read
  // soon, so that the medium can be read ahead in its own order. What lies past the end of the
  // disc is ignored; a source for which the advice does not pay ignores all of it.
  virtual void WillRead(const std::vector<DiscRange>& ranges) = 0;
  // Whether WillRead reads ahead at all: false for a source that ignores all advice.
  virtual bool TakesAdvice() const { return true; }

  uint64_t ByteSize() const { return SectorCount() * kUserSectorSize; }
  // The file whose byte n is byte n of the disc's user data, when the source is one (a plain
  // image), so that a reader may read it directly within ByteSize(); else null. Lives as long
  // as the source.
  virtual const DiscFile* PlainFile() const { return nullptr; }
  // The stretch of the disc's user data that a reader may read from its file directly, as
  // ReadBytes would (a plain image's whole file by default). Lives as long as the source.
  virtual DirectData Direct() const;
  // The files the disc's bytes are read from, to tell whether one was rewritten since; none for
  // an optical drive. The plain file by default.
  virtual std::vector<const DiscFile*> DataFiles() const;

  // Opens `path` as an optical drive when `isDevice`, else as an image in the format its
  // probe finds (ImageFormats.h): BIN/CUE, CloneCD, cdrdao, Alcohol, Nero, raw-sector ISO,
  // else a plain image. Null when it cannot be opened or is
  // malformed; `why` (when given) then says why. Every call the source makes goes through
  // `calls`, which must outlive it.
  static std::unique_ptr<SectorSource> Open(const Sys::Table& calls, const char* path,
                                            bool isDevice, Status* why = nullptr);

 protected:
  // Whether bytes [offset, offset + size) lie on the disc, without overflow.
  bool Covers(uint64_t offset, uint64_t size) const;
  // The ranges cut at the end of the disc; those that lie past it left out.
  std::vector<DiscRange> OnDisc(const std::vector<DiscRange>& ranges) const;
};

}  // namespace Kelvo
