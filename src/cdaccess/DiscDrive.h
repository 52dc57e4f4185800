// One CD-ROM drive of the CD access module: the disc source of its drive-table slot, reopened
// whenever the slot's disc changes, and its block cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cdaccess/CDInterface.h"
#include "cdaccess/SectorCache.h"
#include "disc/PayloadGather.h"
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

  // Whether the image is still the one opened: its path names the same file, and no file it
  // is read from was written since (its size and times are as they were). Once it is not, the
  // disc is taken as gone, as if taken out, and every read fails until the slot's disc
  // changes. Always true for an optical drive, whose media changes the host reports.
  bool StillTheSame();
  // StillTheSame for reads of file contents, which pass the cache: asked once
  // kCheckMilliseconds have gone by since the last look, the clock being read only every
  // kReadsPerClock reads, so that no read pays for either. Inline: it is asked before each.
  bool StillTheSameLately() {
    if (!m_watched || --m_readsUntilClock > 0) return true;
    m_readsUntilClock = kReadsPerClock;
    const uint64_t now = DiscFile::CoarseMilliseconds(*m_calls);
    return now < m_nextCheck || CheckAt(now);
  }
  static constexpr uint64_t kCheckMilliseconds = 50;
  static constexpr int kReadsPerClock = 64;

  // `size` bytes from byte `offset`; false when any of them lies past the end of the disc.
  // `cached` false reads straight through, leaving the cache as it is.
  bool ReadData(uint64_t offset, size_t size, void* out, bool cached) {
    if (!m_source) return false;
    // The source keeps its reads on the disc.
    return cached ? ReadCached(offset, size, out) : m_source->ReadBytes(offset, size, out);
  }
  // Whether the `size` bytes at `offset` lie in the source's direct stretch (the whole of a
  // plain image, the first track of a BIN/CUE image), to be read with ReadDirect; else
  // ReadData is to be asked.
  bool IsDirect(uint64_t offset, size_t size) const {
    return m_direct.file && size <= m_direct.bytes && offset <= m_direct.bytes - size;
  }
  // Reads the bytes IsDirect allowed straight from the image's file into `out`, as
  // DiscFile::ReadExactly answers. A plain file's read ends the call, so that a read of the
  // module that ends here hands its answer on.
  int ReadDirect(uint64_t offset, size_t size, void* out) noexcept {
    const DiscFile& file = *m_direct.file;
    if (m_direct.stride == kUserSectorSize)
      return file.ReadExactly(m_direct.base + offset, size, out);
    return ReadGathered(offset, size, out);
  }
  // Read-ahead advice for the ranges, as SectorSource::WillRead takes it.
  void WillRead(const std::vector<DiscRange>& ranges);
  // Whether WillRead reads the source ahead (false without a disc).
  bool TakesAdvice() const { return m_source && m_source->TakesAdvice(); }
  // The table of contents as an MMC READ TOC format 0 response.
  bool ReadToc(uint8_t (&response)[kTocResponseBytes]);

  unsigned long CachedBlocks() const override { return m_cache.Size(); }

 private:
  // Closes the source, drops the cache and opens the slot's disc anew through `calls`.
  bool Reopen(const DiscSlots& slots, const Sys::Table& calls, unsigned generation);
  bool ReadCached(uint64_t offset, size_t size, void* out);
  int ReadGathered(uint64_t offset, size_t size, void* out) noexcept;
  // Takes the image's identity as it is now, to be compared with later.
  void Watch(const char* path);
  enum class Look { kSame, kChanged, kUnknown };
  // Whether the path and the data files are as Watch found them; kUnknown when a look failed
  // for another reason than the file being gone (that read fails, the disc stays).
  Look Compare() const;
  bool CheckAt(uint64_t now);
  // Drops the source and the cache: the disc is gone until the slot changes.
  void Withdraw();

  int m_number;
  bool m_seen = false;
  unsigned m_generation = 0;
  std::unique_ptr<SectorSource> m_source;
  // The source's direct stretch (none without a source).
  DirectData m_direct{};
  SectorCache m_cache;
  // The image as it was opened: its path and the identity that path had, and each file the
  // disc is read from with its identity then. Not watched for a drive or when the path's
  // identity could not be had.
  const Sys::Table* m_calls = nullptr;
  bool m_watched = false;
  std::string m_path;
  DiscFileIdentity m_pathIdentity{};
  std::vector<const DiscFile*> m_dataFiles;
  std::vector<DiscFileIdentity> m_dataIdentities;
  uint64_t m_nextCheck = 0;  // when StillTheSameLately looks again
  int m_readsUntilClock = kReadsPerClock;
  // The vectors of the direct stretch's gathers: last, so that they keep the fields every read
  // looks at together.
  PayloadGather m_gather;
};

}  // namespace Kelvo
