// Stands in for the CD access instance while alive: forwards every call to the real one and
// notes each drive whose cache is cleared, so tests can see when an ejection clears it.
#pragma once

#include <vector>

#include "cdaccess/CDInterface.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/FakeCD.h"

namespace Kelvo {

class CacheWatch : public CDInterface {
 public:
  CacheWatch() : m_real(CDIL.m_cd), m_swap(this), m_drive(this) {}
  CacheWatch(const CacheWatch&) = delete;
  CacheWatch& operator=(const CacheWatch&) = delete;

  // Drive numbers, in the order their caches were cleared.
  const std::vector<int>& Cleared() const { return m_cleared; }

  int ReadCDSector(int drive, long sector, void* buffer, int flag) override {
    return m_real->ReadCDSector(drive, sector, buffer, flag);
  }
  int ReadCDData(int drive, long offset, long size, void* buffer, int flag) override {
    return m_real->ReadCDData(drive, offset, size, buffer, flag);
  }
  CDDrive* GetDriveByIntIndex(int drive) override {
    CDDrive* real = m_real->GetDriveByIntIndex(drive);
    if (real == nullptr) return nullptr;
    m_drive.Wrap(real, drive);
    return &m_drive;
  }
  int ReadTOC(int drive, void* buffer) override { return m_real->ReadTOC(drive, buffer); }
  void Attach(const DiscSlots* slots, const Sys::Table* calls) override {
    m_real->Attach(slots, calls);
  }
  int ReadCDRun(int drive, long offset, long size, void* buffer) override {
    return m_real->ReadCDRun(drive, offset, size, buffer);
  }
  int CheckCD(int drive) override { return m_real->CheckCD(drive); }
  int TakesAdviceCD(int drive) override { return m_real->TakesAdviceCD(drive); }
  int WillReadCD(int drive, const CDRange* ranges, int count) override {
    return m_real->WillReadCD(drive, ranges, count);
  }

 private:
  class WatchedDrive : public CDDrive {
   public:
    explicit WatchedDrive(CacheWatch* owner) : m_owner(owner) {}
    void Wrap(CDDrive* real, int drive) {
      m_real = real;
      m_number = drive;
    }
    void ClearCache() override {
      m_owner->m_cleared.push_back(m_number);
      m_real->ClearCache();
    }
    unsigned long CachedBlocks() const override { return m_real->CachedBlocks(); }

   private:
    CacheWatch* m_owner;
    CDDrive* m_real = nullptr;
    int m_number = -1;
  };

  CDInterface* m_real;
  KelvoTest::ScopedCD m_swap;
  WatchedDrive m_drive;
  std::vector<int> m_cleared;
};

}  // namespace Kelvo
