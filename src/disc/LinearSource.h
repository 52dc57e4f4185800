// A disc whose 2048-byte user-data sectors lie one after another from byte 0: a plain image
// file, or an optical drive read through its block device with reads bounded in time.
#pragma once

#include "disc/BackgroundSweep.h"
#include "disc/SectorSource.h"
#include "platform/DiscFile.h"
#include "platform/OpticalDriveRead.h"

namespace Kelvo {

class LinearSource : public SectorSource {
 public:
  // `isDrive`: an optical drive, read through OpticalDriveRead.h and given no read-ahead
  // advice; else an image file.
  LinearSource(DiscFile file, uint64_t sectorCount, const Toc& toc, bool isDrive)
      : m_file(std::move(file)),
        m_sectorCount(sectorCount),
        m_toc(toc),
        m_isDrive(isDrive),
        m_sweep(m_file) {}

  // A plain image: the size from fstat (a trailing partial sector is not a sector) and one
  // data track. Null, with `why`, when it cannot be opened, is not a regular file or is too
  // large for a CD. Every call goes through `calls`, which must outlive the source.
  static std::unique_ptr<SectorSource> OpenImage(const Sys::Table& calls, const char* path,
                                                 Status* why);
  // An optical drive: the size and the table of contents from the kernel's CD-ROM interface.
  // Null, with `why`, when it cannot be opened or holds no readable disc. Read-ahead advice is
  // ignored: a drive would spend seconds reading whole files that a caller may only look into.
  static std::unique_ptr<SectorSource> OpenDrive(const Sys::Table& calls, const char* path,
                                                 Status* why);

  uint64_t SectorCount() const override { return m_sectorCount; }
  bool ReadSectors(uint64_t first, uint32_t count, void* out) override;
  bool ReadBytes(uint64_t offset, size_t size, void* out) override;
  bool ReadToc(Toc* out) override;
  void WillRead(const std::vector<DiscRange>& ranges) override;
  bool TakesAdvice() const override { return !m_isDrive; }
  // An image file; an optical drive is read through OpticalDriveRead.h only.
  const DiscFile* PlainFile() const override { return m_isDrive ? nullptr : &m_file; }

 private:
  DiscFile m_file;
  uint64_t m_sectorCount;
  Toc m_toc;
  bool m_isDrive;
  DriveReadState m_driveState;
  // After m_file: stopped and joined before the file closes.
  BackgroundSweep m_sweep;
};

}  // namespace Kelvo
