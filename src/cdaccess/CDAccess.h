// The CD access module's instance: 26 drives that read the discs of the drive table's CD-ROM
// slots. Drives are named by number (0..25) or letter code (65..90); anything else fails.
// Not thread-safe: the library calls it from one thread.
#pragma once

#include <memory>

#include "cdaccess/CDInterface.h"
#include "cdaccess/DiscDrive.h"
#include "kelvo/DriveType.h"

namespace Kelvo {

class CDAccess : public CDInterface {
 public:
  // Largest ReadCDData request.
  static constexpr long kMaxDataBytes = 8192;

  int ReadCDSector(int drive, long sector, void* buffer, int flag) override;
  int ReadCDData(int drive, long offset, long size, void* buffer, int flag) override;
  CDDrive* GetDriveByIntIndex(int drive) override;
  int ReadTOC(int drive, void* buffer) override;
  void Attach(const DiscSlots* slots, const Sys::Table* calls) override {
    m_slots = slots;
    m_calls = calls;
  }
  int ReadCDRun(int drive, long offset, long size, void* buffer) override;
  int WillReadCD(int drive, const CDRange* ranges, int count) override;
  int CheckCD(int drive) override;
  int TakesAdviceCD(int drive) override;

  // The drive number (0..25) of either form, or -1.
  static int DriveNumber(int drive);

 private:
  // The drive object, made on first use; null for a value naming no drive.
  DiscDrive* DriveAt(int number);
  DiscDrive* MakeDrive(int number);
  // The drive, synced with its slot, when it holds a readable disc; else null.
  DiscDrive* ReadyDrive(int drive);
  // File contents, past the drive's cache: ReadCDRun, and ReadCDData with flag 0.
  int ReadContents(int drive, uint64_t offset, size_t size, void* buffer);

  const DiscSlots* m_slots = nullptr;
  const Sys::Table* m_calls = nullptr;
  std::unique_ptr<DiscDrive> m_drives[kDriveCount];
};

}  // namespace Kelvo
