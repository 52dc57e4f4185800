// A damaged medium for tests: a loop block device whose backing file a small FUSE file system
// of the test serves, answering EIO for chosen sectors (always, or only their first K reads)
// and, when asked, slowly. The library meets it through its real drive path (a CD-ROM drive
// made for the device node, read with plain reads once the device refuses SCSI commands).
//
// Needs root, /dev/loop-control and /dev/fuse; without them Ready() is false and Why() says
// why, for GTEST_SKIP. The loop device reads its file directly and the file is served with
// direct_io, so no page cache between hides a failure: every read of the device reaches the
// fixture. The fixture counts the sectors it is asked for. It needs no test framework, so
// that the benchmarks use it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KelvoTest {

class DamagedMedium {
 public:
  static constexpr uint32_t kSectorBytes = 2048;

  // Serves `bytes` (whole sectors) as a block device of 2048-byte blocks.
  explicit DamagedMedium(std::vector<uint8_t> bytes);
  ~DamagedMedium();
  DamagedMedium(const DamagedMedium&) = delete;
  DamagedMedium& operator=(const DamagedMedium&) = delete;

  bool Ready() const { return !m_device.empty(); }
  const std::string& Why() const { return m_why; }
  // The device node, such as /dev/loop3.
  const std::string& Device() const { return m_device; }
  uint32_t Sectors() const { return uint32_t(m_bytes.size() / kSectorBytes); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

  // Sector `sector` fails its first `times` reads, or every read for a negative `times`.
  void FailSector(uint32_t sector, int times = -1);
  // Whether a read of the sector would fail now.
  bool Fails(uint32_t sector) const;
  // Every read takes at least `delay`.
  void SetDelay(std::chrono::milliseconds delay);
  // Makes the medium cost time as a drive does: a read that starts more than `nearBytes` from
  // where the last one ended first seeks for `seek`, and every read moves its bytes at
  // `bytesPerSecond` (0: no such cost, the default). The time is kept on a clock of the
  // medium's own, so that the sleeps' overshoot does not add up.
  void SetDrive(std::chrono::microseconds seek, uint64_t nearBytes, double bytesPerSecond);
  // Reads since the start or the last reset that started more than SetDrive's `nearBytes`
  // (0 until it is called) from where the one before ended, costed or not.
  uint64_t Seeks() const;
  // Sectors asked for since the start or the last reset, each read of each sector counted.
  uint64_t SectorsRead() const;
  // Reads of sector `sector` since the start or the last reset.
  uint32_t ReadsOf(uint32_t sector) const;
  void ResetCounts();
  // Reads each permanently bad sector and a good sector beside it straight from the device,
  // and checks that the one fails and the other reads the right bytes; false, with `why`, when
  // the device does not fail where it was told. The counts are reset afterwards.
  bool Verify(std::string* why);

  // The FUSE file system's read, for its callback.
  int Serve(char* out, size_t size, uint64_t offset);

 private:
  struct Server;

  // When the read of `size` bytes at `offset` ends on the drive's clock (now when the medium
  // costs no time), and the clock moved on; under m_lock.
  std::chrono::steady_clock::time_point DriveTime(uint64_t offset, size_t size);

  std::vector<uint8_t> m_bytes;
  std::string m_why;
  std::string m_device;
  std::unique_ptr<Server> m_server;
  int m_loop = -1;
  int m_backing = -1;
  mutable std::mutex m_lock;           // the FUSE thread reads the tables below
  std::map<uint32_t, int> m_failures;  // sector -> reads left to fail; negative: all
  std::chrono::milliseconds m_delay{0};
  std::chrono::microseconds m_seek{0};
  uint64_t m_nearBytes = 0;
  double m_bytesPerSecond = 0;
  uint64_t m_lastEnd = 0;  // where the last read ended
  uint64_t m_seeks = 0;
  std::chrono::steady_clock::time_point m_busyUntil;  // the drive's clock
  uint64_t m_sectorsRead = 0;
  std::vector<uint32_t> m_reads;  // per sector
};

}  // namespace KelvoTest
