// One CD-ROM drive of the CD access module: the disc source of its drive-table slot, reopened
// whenever the slot's disc changes, and its block cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cdaccess/CDInterface.h"
#include "cdaccess/SectorCache.h"
#include "disc/SectorSource.h"
#include "platform/DiscFile.h"
#include "platform/DiscSlots.h"

namespace Kelvo {

class DiscDrive : public CDDrive {
 public:
  explicit DiscDrive(int number) : m_number(number) {}
  ~DiscDrive() override = default;

  void ClearCache() override;

  // Brings the source in line with the slot: when the slot's generation differs from the one
  // seen last (or on first use) the source is closed, the cache dropped and the slot's disc
  // opened anew, its calls made through `calls`. Answers whether a disc can be read.
  // Inline: it is asked before every read.
  bool Sync(const DiscSlots& slots, const Sys::Table& calls) {
    const unsigned generation = slots.Generation(m_number);
    if (m_seen && generation == m_generation) return m_source != nullptr;
    return Reopen(slots, calls, generation);
  }

  // `size` bytes from byte `offset`; false when any of them lies past the end of the disc.
  // `cached` false reads straight through, leaving the cache as it is.
  bool ReadData(uint64_t offset, size_t size, void* out, bool cached) {
    if (!m_source) return false;
    // The source keeps its reads on the disc.
    return cached ? ReadCached(offset, size, out) : m_source->ReadBytes(offset, size, out);
  }
  // The file of a plain image in the drive, from which the `size` bytes at `offset` may be
  // read straight through (with DiscFile::ReadAt at the same offset): null when there is no
  // such file or the bytes do not all lie on the disc, and ReadData is then to be asked.
  const DiscFile* PlainFileFor(uint64_t offset, size_t size) const {
    return m_plain && size <= m_plainBytes && offset <= m_plainBytes - size ? m_plain : nullptr;
  }
  // Read-ahead advice for the ranges, as SectorSource::WillRead takes it.
  void WillRead(const std::vector<DiscRange>& ranges);
  // The table of contents as an MMC READ TOC format 0 response.
  bool ReadToc(uint8_t (&response)[kTocResponseBytes]);

  unsigned long CachedBlocks() const override { return m_cache.Size(); }

 private:
  // Closes the source, drops the cache and opens the slot's disc anew through `calls`.
  bool Reopen(const DiscSlots& slots, const Sys::Table& calls, unsigned generation);
  bool ReadCached(uint64_t offset, size_t size, void* out);

  int m_number;
  bool m_seen = false;
  unsigned m_generation = 0;
  std::unique_ptr<SectorSource> m_source;
  // The source's plain file (PlainFile) and the disc's size in bytes, or null: set and dropped
  // with the source.
  const DiscFile* m_plain = nullptr;
  uint64_t m_plainBytes = 0;
  SectorCache m_cache;
};

}  // namespace Kelvo
