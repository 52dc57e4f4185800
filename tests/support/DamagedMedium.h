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

  std::vector<uint8_t> m_bytes;
  std::string m_why;
  std::string m_device;
  std::unique_ptr<Server> m_server;
  int m_loop = -1;
  int m_backing = -1;
  mutable std::mutex m_lock;           // the FUSE thread reads the tables below
  std::map<uint32_t, int> m_failures;  // sector -> reads left to fail; negative: all
  std::chrono::milliseconds m_delay{0};
  uint64_t m_sectorsRead = 0;
  std::vector<uint32_t> m_reads;  // per sector
};

}  // namespace KelvoTest
