// The damaged medium: a one-file FUSE file system on a thread of the test, and a loop device
// over its file.
#define FUSE_USE_VERSION 31
#include "support/DamagedMedium.h"

#include <fcntl.h>
#include <fuse.h>
#include <linux/loop.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace KelvoTest {

namespace {

// Serves a byte vector as a block device through three layers: a FUSE file, a loop device over it,
// and the device node a test opens. The constructor builds these from the bottom up and the
// destructor takes them down in reverse. A read of the device comes back into the process on the
// server thread, through Read into Serve, which consults the failure table, counts the sectors and
// copies the bytes. The test's own thread sets failures and costs and reads the counters, so both
// threads meet at m_lock.
constexpr const char* kFileName = "/disc";

// The constructor hands its this to fuse_new as private data. The callbacks are plain functions,
// and this is how they get back to their object; it holds only inside a callback.
DamagedMedium* Medium() { return static_cast<DamagedMedium*>(fuse_get_context()->private_data); }

int GetAttr(const char* path, struct stat* status, struct fuse_file_info*) {
  std::memset(status, 0, sizeof *status);
  if (std::strcmp(path, "/") == 0) {
    status->st_mode = S_IFDIR | 0755;
    status->st_nlink = 2;
    return 0;
  }
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  status->st_mode = S_IFREG | 0444;
  status->st_nlink = 1;
  // The loop device takes its capacity from this size, so it must match the bytes Serve can give.
  status->st_size = off_t(Medium()->Bytes().size());
  return 0;
}

int Open(const char* path, struct fuse_file_info* info) {
  // FUSE callbacks report failure as a negated errno value, not through errno itself.
  if (std::strcmp(path, kFileName) != 0) return -ENOENT;
  if ((info->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  // No page cache: every read comes here, and a failure reaches the reader.
  info->direct_io = 1;
  info->keep_cache = 0;
  // Nothing to flush, and a close that waited for the answer would wait for this process's own
  // server thread (which valgrind, serialising threads, does not run during a close).
  info->noflush = 1;
  return 0;
}

int Read(const char*, char* out, size_t size, off_t offset, struct fuse_file_info*) {
  return Medium()->Serve(out, size, uint64_t(offset));
}

bool IsRoot() { return geteuid() == 0; }

// The server's loop may be blocked in its read of the FUSE device when it is told to end: a
// connection still held (a loop device whose detach waits for its last opener) never answers
// it. A signal without SA_RESTART breaks that read, and the loop then sees it is to end.
constexpr int kWakeSignal = SIGUSR2;

void Wake(int) {}

// The zeroed sa_flags leave out SA_RESTART, so a blocked read returns EINTR instead of resuming.
// The empty handler is still needed: an ignored signal interrupts nothing, and the default action
// of SIGUSR2 ends the process. The handler is set for the whole process.
void CatchWake() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = Wake;
  sigemptyset(&action.sa_mask);
  sigaction(kWakeSignal, &action, nullptr);
}

}  // namespace

// The loop thread holds raw pointers to this object and to its fuse handle, so both must outlive
// the thread. The destructor joins before it destroys either.
struct DamagedMedium::Server {
  std::string mountPoint;
  struct fuse* fuse = nullptr;
  bool mounted = false;
  std::atomic<bool> ended{false};
  std::thread loop;
};

// Returns the bytes copied, 0 past the end, or -EIO, as FUSE expects. A request may span several
// sectors and fails as a whole if one of them is bad: 8192 bytes at offset 2048 cover sectors 1 to
// 4, so a bad sector 2 fails all four, and all four are still counted.
int DamagedMedium::Serve(char* out, size_t size, uint64_t offset) {
  std::chrono::milliseconds delay;
  std::chrono::steady_clock::time_point done;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    delay = m_delay;
    if (offset >= m_bytes.size()) return 0;
    // Cuts a read that runs over the end: with 10 sectors (20480 bytes), 4096 bytes at 18432
    // become 2048, and first and last are both 9, the last valid index of m_reads.
    size = size_t(std::min<uint64_t>(size, m_bytes.size() - offset));
    done = DriveTime(offset, size);
    const uint32_t first = uint32_t(offset / kSectorBytes);
    const uint32_t last = uint32_t((offset + size - 1) / kSectorBytes);
    m_sectorsRead += last - first + 1;
    bool failed = false;
    for (uint32_t s = first; s <= last; ++s) {
      ++m_reads[s];
      auto found = m_failures.find(s);
      if (found == m_failures.end() || found->second == 0) continue;
      failed = true;
      // A positive count is used up by each request that touches the sector: 2 fails twice, then
      // stays at 0, which reads well. A negative count is left alone and fails for good.
      if (found->second > 0) --found->second;
    }
    if (!failed) std::memcpy(out, m_bytes.data() + offset, size);
    if (failed) size = 0;
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    if (failed) return -EIO;
  }
  // The braces above have released m_lock, so the test can read the counters while the drive's
  // time passes.
  std::this_thread::sleep_until(done);
  return int(size);
}

// Seeks are counted even when no rate is set. Take a last read that ended at 8192, nearBytes 4096,
// a 100 ms seek and 1024000 bytes per second: 2048 bytes at 12288 are just near enough and cost 2
// ms, while at 14336 the distance is 6144 and they cost 102 ms. The cost is added to m_busyUntil
// if that still lies ahead, so reads queue up behind each other.
std::chrono::steady_clock::time_point DamagedMedium::DriveTime(uint64_t offset, size_t size) {
  const auto now = std::chrono::steady_clock::now();
  const uint64_t distance = offset > m_lastEnd ? offset - m_lastEnd : m_lastEnd - offset;
  const bool seeks = distance > m_nearBytes;
  m_seeks += seeks ? 1 : 0;
  m_lastEnd = offset + size;
  if (m_bytesPerSecond <= 0) return now;
  std::chrono::duration<double> cost(double(size) / m_bytesPerSecond);
  if (seeks) cost += m_seek;
  // A drive left idle does not bank the time: its clock starts again from now.
  m_busyUntil = std::max(m_busyUntil, now) +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(cost);
  return m_busyUntil;
}

// Each failure leaves m_device empty and returns normally, so the destructor still runs and cleans
// up whatever was made so far. m_reads is sized from m_bytes, which is declared first and has
// already taken the moved bytes.
DamagedMedium::DamagedMedium(std::vector<uint8_t> bytes)
    : m_bytes(std::move(bytes)), m_reads(m_bytes.size() / kSectorBytes, 0) {
  if (!IsRoot()) {
    m_why = "the damaged medium needs root (a loop device over a FUSE file)";
    return;
  }
  if (access("/dev/loop-control", R_OK | W_OK) != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
    m_why = "the damaged medium needs /dev/loop-control and /dev/fuse";
    return;
  }
  m_server = std::make_unique<Server>();
  char folder[] = "/tmp/kelvo-medium-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    m_why = std::string("cannot make the mount point: ") + strerror(errno);
    return;
  }
  m_server->mountPoint = folder;
  static const struct fuse_operations operations = [] {
    struct fuse_operations ops;
    std::memset(&ops, 0, sizeof ops);
    ops.getattr = GetAttr;
    ops.open = Open;
    ops.read = Read;
    return ops;
  }();
  char name[] = "kelvo-medium";
  char* argv[] = {name, nullptr};
  struct fuse_args args = FUSE_ARGS_INIT(1, argv);
  m_server->fuse = fuse_new(&args, &operations, sizeof operations, this);
  fuse_opt_free_args(&args);  // fuse_new copies what it keeps
  if (m_server->fuse == nullptr || fuse_mount(m_server->fuse, m_server->mountPoint.c_str()) != 0) {
    m_why = "cannot mount the FUSE file system of the damaged medium";
    return;
  }
  m_server->mounted = true;
  struct fuse* fuse = m_server->fuse;
  Server* server = m_server.get();
  CatchWake();
  // The thread must run before the file is opened below, because that open is itself a request the
  // loop has to answer.
  m_server->loop = std::thread([fuse, server] {
    fuse_loop(fuse);
    server->ended = true;
  });

  const std::string file = m_server->mountPoint + kFileName;
  m_backing = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  if (m_backing < 0) m_backing = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (m_backing < 0 || control < 0) {
    m_why = std::string("cannot open the medium's file or /dev/loop-control: ") + strerror(errno);
    if (control >= 0) close(control);
    return;
  }
  // Another process may take the free device first: try a few.
  for (int attempt = 0; attempt < 8 && m_device.empty(); ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) continue;
    struct loop_config config;
    std::memset(&config, 0, sizeof config);
    config.fd = uint32_t(m_backing);
    config.block_size = kSectorBytes;
    config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_DIRECT_IO;
    // Taking the device number reserves nothing, so this call can fail when another process was
    // quicker; the next attempt then asks for a new number. Setting m_device ends the loop and
    // makes Ready() true.
    if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
      m_loop = loop;
      m_device = device;
    } else {
      m_why = std::string("LOOP_CONFIGURE: ") + strerror(errno);
      close(loop);
    }
  }
  close(control);
  if (m_device.empty() && m_why.empty()) m_why = "no free loop device";
}

// The order matters: the loop device lets go of the file before the file system is unmounted, the
// thread is joined before its fuse handle is destroyed, and the folder is removed once nothing is
// mounted on it. The detach is tried up to 100 times, 20 ms apart, so it holds up a test for about
// 2 seconds at most.
DamagedMedium::~DamagedMedium() {
  if (m_loop >= 0) {
    // udev may hold the device open a moment after a change: wait for it.
    for (int attempt = 0; attempt < 100 && ioctl(m_loop, LOOP_CLR_FD, 0) != 0 && errno == EBUSY;
         ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(m_loop);
  }
  if (m_backing >= 0) close(m_backing);
  if (!m_server) return;
  if (m_server->mounted) {
    fuse_exit(m_server->fuse);
    fuse_unmount(m_server->fuse);
  }
  if (m_server->loop.joinable()) {
    // One signal might land after the loop checked its exit flag but before it blocked in the
    // read, and be lost; it is sent again every 10 ms until the thread reports its end.
    while (!m_server->ended) {
      pthread_kill(m_server->loop.native_handle(), kWakeSignal);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_server->loop.join();
  }
  if (m_server->fuse != nullptr) fuse_destroy(m_server->fuse);
  if (!m_server->mountPoint.empty()) rmdir(m_server->mountPoint.c_str());
}

// Replaces an earlier setting for the sector; 0 times makes it good again.
void DamagedMedium::FailSector(uint32_t sector, int times) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_failures[sector] = times;
}

bool DamagedMedium::Fails(uint32_t sector) const {
  std::lock_guard<std::mutex> hold(m_lock);
  const auto found = m_failures.find(sector);
  return found != m_failures.end() && found->second != 0;
}

void DamagedMedium::SetDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_delay = delay;
}

void DamagedMedium::SetDrive(std::chrono::microseconds seek, uint64_t nearBytes,
                             double bytesPerSecond) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_seek = seek;
  m_nearBytes = nearBytes;
  m_bytesPerSecond = bytesPerSecond;
}

uint64_t DamagedMedium::Seeks() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_seeks;
}

uint64_t DamagedMedium::SectorsRead() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_sectorsRead;
}

uint32_t DamagedMedium::ReadsOf(uint32_t sector) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return sector < m_reads.size() ? m_reads[sector] : 0;
}

// Failures, costs and the last read's end position stay, so the next read is still measured for a
// seek against the one before the reset.
void DamagedMedium::ResetCounts() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_sectorsRead = 0;
  m_seeks = 0;
  std::fill(m_reads.begin(), m_reads.end(), 0);
}

bool DamagedMedium::Verify(std::string* why) {
  std::vector<uint32_t> bad;
  {
    // The lock is dropped before the reads below: they are answered by Serve on the server thread,
    // which takes it too, and holding it here would deadlock.
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& failure : m_failures) {
      if (failure.second < 0) bad.push_back(failure.first);
    }
  }
  const int fd = open(m_device.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
  if (fd < 0) {
    *why = "cannot open " + m_device + " for direct reads";
    return false;
  }
  void* buffer = nullptr;
  if (posix_memalign(&buffer, 4096, kSectorBytes) != 0) {
    close(fd);
    *why = "no memory";
    return false;
  }
  bool ok = true;
  for (uint32_t sector : bad) {
    const ssize_t got = pread(fd, buffer, kSectorBytes, off_t(sector) * kSectorBytes);
    if (got >= 0 || errno != EIO) {
      *why = "sector " + std::to_string(sector) + " of " + m_device + " reads, though told to fail";
      ok = false;
      break;
    }
    // A neighbour sharing a page with it must read on its own.
    const uint32_t other = sector ^ 1;
    if (other < Sectors() && !Fails(other)) {
      const ssize_t read = pread(fd, buffer, kSectorBytes, off_t(other) * kSectorBytes);
      if (read != ssize_t(kSectorBytes) ||
          std::memcmp(buffer, m_bytes.data() + size_t(other) * kSectorBytes, kSectorBytes) != 0) {
        *why = "sector " + std::to_string(other) + " beside a bad one does not read right";
        ok = false;
        break;
      }
    }
  }
  free(buffer);
  close(fd);
  ResetCounts();
  return ok;
}

}  // namespace KelvoTest
