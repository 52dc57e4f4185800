// The read-ahead sweep of a disc file on a thread of its own: what it reads, that reads beside
// it see the file's bytes, that a failed read ends it and that it is joined before the file
// it reads is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "disc/BackgroundSweep.h"
#include "disc/ReadAhead.h"
#include "disc/SectorSource.h"
#include "platform/DiscFile.h"
#include "support/DiscImages.h"
#include "support/SyscallPatch.h"

namespace {

using Kelvo::BackgroundSweep;
using KelvoTest::DiscImageFile;
using KelvoTest::PatternBytes;

constexpr uint64_t kPiece = BackgroundSweep::kPiece;
constexpr uint64_t kMiB = 1024 * 1024;

// The preads made off the test's own thread (the sweep's), with a failure to put into them;
// every pread goes on to the real call unless failed.
struct SweepReads {
  std::mutex mutex;
  std::thread::id caller;
  std::vector<std::pair<uint64_t, uint64_t>> reads;  // offset, size
  size_t failing = 0;                                // this sweep read fails (1 the first); 0: none
  int closedFd = -1;                                 // the descriptor closed through the table
  bool readAfterClose = false;
};
SweepReads* g_sweep = nullptr;
ssize_t (*g_realPread)(int, void*, size_t, off_t) = nullptr;
int (*g_realClose)(int) = nullptr;

ssize_t SweepPread(int fd, void* out, size_t size, off_t offset) {
  SweepReads& s = *g_sweep;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (std::this_thread::get_id() != s.caller) {
    if (fd == s.closedFd) s.readAfterClose = true;
    s.reads.push_back({uint64_t(offset), uint64_t(size)});
    if (s.reads.size() == s.failing) {
      errno = EIO;
      return -1;
    }
  }
  lock.unlock();
  return g_realPread(fd, out, size, offset);
}

int RecordClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(g_sweep->mutex);
    g_sweep->closedFd = fd;
  }
  return g_realClose(fd);
}

class BackgroundSweepTest : public ::testing::Test {
 protected:
  BackgroundSweepTest()
      : m_bytes(PatternBytes(size_t(4 * kMiB), 21)),
        m_image(m_bytes),
        m_pread(&SweepPread),
        m_close(&RecordClose) {
    m_reads.caller = std::this_thread::get_id();
    g_sweep = &m_reads;
  }
  ~BackgroundSweepTest() override { g_sweep = nullptr; }
  void SetUp() override {
    g_realPread = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>::State().previous;
    g_realClose = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::close>::State().previous;
  }

  std::vector<std::pair<uint64_t, uint64_t>> Reads() {
    std::lock_guard<std::mutex> lock(m_reads.mutex);
    return m_reads.reads;
  }

  std::vector<uint8_t> m_bytes;
  DiscImageFile m_image;
  SweepReads m_reads;
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread> m_pread;
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::close> m_close;
};

TEST_F(BackgroundSweepTest, ReadsTheRangesInOrderInPiecesWhileReadsBesideItSeeTheFileBytes) {
  Kelvo::DiscFile file = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), m_image.Path().c_str());
  ASSERT_TRUE(file.IsOpen());
  BackgroundSweep sweep(file);
  ASSERT_TRUE(sweep.Add(0, kMiB + 1000));
  ASSERT_TRUE(sweep.Add(2 * kMiB, 2 * kPiece));
  std::vector<uint8_t> got(8192);
  for (uint64_t at :
       {uint64_t(0), 3 * kPiece + 5, kMiB + 990, 2 * kMiB + kPiece - 100, 4 * kMiB - 8192}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(file.ReadAt(at, got.size(), got.data()));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), m_bytes.begin() + ptrdiff_t(at)));
  }
  sweep.Finish();
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {
      {0, kPiece},  {kPiece, kPiece},   {2 * kPiece, kPiece},       {3 * kPiece, kPiece},
      {kMiB, 1000}, {2 * kMiB, kPiece}, {2 * kMiB + kPiece, kPiece}};
  EXPECT_EQ(Reads(), expected);
}

TEST_F(BackgroundSweepTest, AFailedReadEndsTheSweepAndALaterRangeStartsAnother) {
  Kelvo::DiscFile file = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), m_image.Path().c_str());
  ASSERT_TRUE(file.IsOpen());
  BackgroundSweep sweep(file);
  m_reads.failing = 2;
  ASSERT_TRUE(sweep.Add(0, kMiB));
  ASSERT_TRUE(sweep.Add(2 * kMiB, kPiece));
  sweep.Finish();
  // Nothing after the failed read, not even the range queued behind it.
  std::vector<std::pair<uint64_t, uint64_t>> expected = {{0, kPiece}, {kPiece, kPiece}};
  EXPECT_EQ(Reads(), expected);
  ASSERT_TRUE(sweep.Add(3 * kMiB, kPiece));
  sweep.Finish();
  expected.push_back({3 * kMiB, kPiece});
  EXPECT_EQ(Reads(), expected);
}

TEST_F(BackgroundSweepTest, WillNeedHandsOnlyTheLongRangesOfTheSweepsOwnFileToIt) {
  Kelvo::DiscFile file = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), m_image.Path().c_str());
  Kelvo::DiscFile other = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), m_image.Path().c_str());
  ASSERT_TRUE(file.IsOpen() && other.IsOpen());
  // Out of the page cache, or the advice is skipped.
  ASSERT_EQ(fdatasync(int(file.Fd())), 0);
  ASSERT_EQ(posix_fadvise(int(file.Fd()), 0, 0, POSIX_FADV_DONTNEED), 0);
  if (file.Cached(0) || file.Cached(4 * kMiB - 1)) GTEST_SKIP() << "the image stays cached";
  BackgroundSweep sweep(file);
  // The other file's long range is swept on the test's thread, and so not recorded.
  Kelvo::WillNeedUnlessCached({{&file, 0, 8192}, {&file, kMiB, kMiB}, {&other, 2 * kMiB, kMiB}},
                              &sweep);
  sweep.Finish();
  const std::vector<std::pair<uint64_t, uint64_t>> expected = {{kMiB, kPiece},
                                                               {kMiB + kPiece, kPiece},
                                                               {kMiB + 2 * kPiece, kPiece},
                                                               {kMiB + 3 * kPiece, kPiece}};
  EXPECT_EQ(Reads(), expected);
}

TEST_F(BackgroundSweepTest, ASourceClosedMidSweepJoinsItBeforeTheImageCloses) {
  auto source = Kelvo::SectorSource::Open(Kelvo::Sys::Calls(), m_image.Path().c_str(), false);
  ASSERT_TRUE(source && source->PlainFile());
  const int fd = int(source->PlainFile()->Fd());
  ASSERT_EQ(fdatasync(fd), 0);
  ASSERT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
  if (source->PlainFile()->Cached(0) || source->PlainFile()->Cached(4 * kMiB - 1)) {
    GTEST_SKIP() << "the image stays cached";
  }
  m_reads.closedFd = -1;  // the format probe's descriptor may have had the same number
  // Closed at once: the sweep of 4 MiB from the medium is still under way, or not begun.
  source->WillRead({{0, 4 * kMiB}});
  source.reset();
  std::lock_guard<std::mutex> lock(m_reads.mutex);
  EXPECT_EQ(m_reads.closedFd, fd);
  EXPECT_FALSE(m_reads.readAfterClose);
}

}  // namespace
