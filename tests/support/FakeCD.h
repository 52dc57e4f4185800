// Stand-ins for the CD access module's instance: ScopedCD puts one in place of the loaded
// instance for a while; FakeCD serves a disc from memory with a table of contents the test
// chooses, fails the reads that touch sectors the test names, and records what it was asked
// for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "cdaccess/CDInterface.h"
#include "sampler/CDInterfaceLoader.h"

namespace KelvoTest {

class FakeCD : public Kelvo::CDInterface {
 public:
  // Sector contents by number; sectors it leaves alone read as zeros.
  std::function<void(int64_t sector, uint8_t* out)> sectors;
  // Sectors whose reads fail (none when unset).
  std::function<bool(int64_t sector)> fails;
  uint8_t lastTrack = 1;
  uint8_t firstControl = 0x14;
  int reads = 0;
  int64_t highestByte = -1;  // the highest byte position any read asked for
  int runReads = 0;          // of them through ReadCDRun
  std::vector<Kelvo::CDRange> advised;
  int adviceCalls = 0;      // WillReadCD calls, each with some of `advised`
  bool takesAdvice = true;  // false: a drive, which reads nothing ahead on advice

  int ReadCDSector(int, long sector, void* buffer, int) override {
    return Serve(int64_t(sector) * 2048, 2048, buffer);
  }
  int ReadCDData(int, long offset, long size, void* buffer, int) override {
    return Serve(offset, size, buffer);
  }
  Kelvo::CDDrive* GetDriveByIntIndex(int) override { return nullptr; }
  int ReadTOC(int, void* buffer) override {
    uint8_t* toc = static_cast<uint8_t*>(buffer);
    toc[2] = 1;
    toc[3] = lastTrack;
    toc[5] = firstControl;
    return 1;
  }
  void Attach(const Kelvo::DiscSlots*, const Kelvo::Sys::Table*) override {}
  int ReadCDRun(int, long offset, long size, void* buffer) override {
    ++runReads;
    return Serve(offset, size, buffer);
  }
  int CheckCD(int) override { return 1; }
  int TakesAdviceCD(int) override { return takesAdvice ? 1 : 0; }
  int WillReadCD(int, const Kelvo::CDRange* ranges, int count) override {
    advised.insert(advised.end(), ranges, ranges + count);
    ++adviceCalls;
    return 1;
  }

 private:
  int Serve(int64_t offset, int64_t size, void* buffer) {
    ++reads;
    if (offset + size - 1 > highestByte) highestByte = offset + size - 1;
    for (int64_t s = offset / 2048; fails && s <= (offset + size - 1) / 2048; ++s) {
      if (fails(s)) return 0;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, size_t(size));
    uint8_t sector[2048];
    for (int64_t at = offset; at < offset + size;) {
      const int64_t number = at / 2048;
      const int64_t inside = at % 2048;
      const int64_t piece = std::min<int64_t>(2048 - inside, offset + size - at);
      std::memset(sector, 0, sizeof sector);
      if (sectors) sectors(number, sector);
      std::memcpy(out + (at - offset), sector + inside, size_t(piece));
      at += piece;
    }
    return 1;
  }
};

// Puts `fake` (or no instance at all, for null) in place of the module's instance.
class ScopedCD {
 public:
  explicit ScopedCD(Kelvo::CDInterface* fake) : m_saved(Kelvo::CDIL.m_cd) {
    Kelvo::CDIL.m_cd = fake;
  }
  ~ScopedCD() { Kelvo::CDIL.m_cd = m_saved; }
  ScopedCD(const ScopedCD&) = delete;
  ScopedCD& operator=(const ScopedCD&) = delete;

 private:
  Kelvo::CDInterface* m_saved;
};

}  // namespace KelvoTest
