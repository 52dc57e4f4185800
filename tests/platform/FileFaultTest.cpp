// Copies and moves under faults: every system call they make failed in turn (ENOSPC, EIO,
// EXDEV, EACCES, EINTR), and a real file system that fills up. In every run the source is
// whole (or whole at its destination), no destination is half-written, an old destination is
// untouched or wholly replaced, and nothing is left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "kelvo/FStat.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/FaultSweep.h"
#include "support/FileChecks.h"
#include "support/SmallTmpfs.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::Bytes;
using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::NamesIn;
using KelvoTest::SameBytes;
using KelvoTest::StatusOf;
using KelvoTest::SweepRun;
using KelvoTest::TempDrive;

// Calls the services retry after EINTR: with them a signal never fails the operation.
bool RetriedAfterSignals(const char* call) {
  static const std::set<std::string> retried = {
      "open",   "openat", "read",  "write",   "copy_file_range", "sendfile",  "renameat2",
      "linkat", "unlink", "mkdir", "rmdir",   "fchmod",          "futimens",  "fchmodat",
      "close",  "splice", "pipe2", "fstatfs", "fallocate",       "ftruncate",
  };
  return retried.count(call) != 0;
}

void ExpectSignalsRetried(const SweepRun& run) {
  if (run.error == EINTR && RetriedAfterSignals(run.call)) {
    EXPECT_TRUE(run.result) << std::strerror(run.errorAfter);
  }
}

class FileFaultTest : public ::testing::Test {
 protected:
  // The source, and an old destination that a replacing copy may replace only whole.
  void LayOut() {
    std::filesystem::remove_all(drive.Path("Out"));
    drive.WriteFile("source.wav", source);
    drive.WriteFile("Out/target.wav", old);
    ::chmod(drive.Path("Out/target.wav").c_str(), 0600);
  }

  const std::string source = Bytes(200000, 3);
  const std::string old = "old contents";
  TempDrive drive;
};

TEST_F(FileFaultTest, ACopyThatReplacesKeepsOrReplacesWhole) {
  const std::string from = drive.Host("source.wav");
  const std::string to = drive.Host("Out\\target.wav");
  const int reached = KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(), [&] { LayOut(); },
      [&] { return OS::CopyFileA(from.c_str(), to.c_str(), false); },
      [&](const SweepRun& run) {
        EXPECT_TRUE(SameBytes(Contents(drive.Path("source.wav")), source));
        const std::string now = Contents(drive.Path("Out/target.wav"));
        EXPECT_TRUE(now == old || now == source) << now.size() << " bytes";
        if (run.result) {
          EXPECT_TRUE(SameBytes(now, source));
        }
        EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"target.wav"});
        ExpectSignalsRetried(run);
      });
  EXPECT_GT(reached, 20);
}

TEST_F(FileFaultTest, ACopyThatMustNotReplaceMakesAWholeFileOrNone) {
  const std::string from = drive.Host("source.wav");
  const std::string to = drive.Host("Out\\copy.wav");
  // Every way of copying the bytes goes through the sweep: an own pipe where the file system
  // gains by it, the kernel's copy, sendfile once it is missing, reads and writes once both are.
  struct NoSplice {
    KelvoTest::SyscallPatch<& Sys::Table::splice> patch =
        KelvoTest::SyscallPatch<&Sys::Table::splice>::Fail(1, EINVAL, 1 << 30);
  };
  struct NoCopyRange {
    KelvoTest::SyscallPatch<& Sys::Table::copy_file_range> patch =
        KelvoTest::SyscallPatch<&Sys::Table::copy_file_range>::Fail(1, ENOSYS, 1 << 30);
  };
  struct NoSendfile {
    KelvoTest::SyscallPatch<& Sys::Table::sendfile> patch =
        KelvoTest::SyscallPatch<&Sys::Table::sendfile>::Fail(1, EINVAL, 1 << 30);
  };
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE("way " + std::to_string(way));
    const auto noSplice = way > 0 ? std::make_unique<NoSplice>() : nullptr;
    const auto noRange = way > 1 ? std::make_unique<NoCopyRange>() : nullptr;
    const auto noSendfile = way > 2 ? std::make_unique<NoSendfile>() : nullptr;
    std::vector<KelvoTest::FaultPoint> points;
    for (const KelvoTest::FaultPoint& point : KelvoTest::FileCallPoints()) {
      const std::string name = point.name;
      if (name == "splice" && way > 0) continue;
      if (name == "copy_file_range" && way > 1) continue;
      if (name == "sendfile" && way > 2) continue;
      points.push_back(point);
    }
    KelvoTest::Sweep(
        points, KelvoTest::SweepErrors(), [&] { LayOut(); },
        [&] { return OS::CopyFileA(from.c_str(), to.c_str(), true); },
        [&](const SweepRun& run) {
          EXPECT_TRUE(SameBytes(Contents(drive.Path("source.wav")), source));
          const bool copied = Exists(drive.Path("Out/copy.wav"));
          EXPECT_EQ(copied, run.result);
          if (copied) {
            EXPECT_TRUE(SameBytes(Contents(drive.Path("Out/copy.wav")), source));
          }
          EXPECT_EQ(Contents(drive.Path("Out/target.wav")), old);
          EXPECT_EQ(NamesIn(drive.Path("Out")).size(), copied ? 2u : 1u);
          ExpectSignalsRetried(run);
        });
  }
}

TEST_F(FileFaultTest, AMoveLeavesTheFileInOnePlace) {
  const std::string from = drive.Host("source.wav");
  const std::string to = drive.Host("Out\\moved.wav");
  KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(), [&] { LayOut(); },
      [&] { return OS::MoveFileA(from.c_str(), to.c_str()); },
      [&](const SweepRun& run) {
        const bool atSource = Exists(drive.Path("source.wav"));
        const bool atTarget = Exists(drive.Path("Out/moved.wav"));
        EXPECT_NE(atSource, atTarget);
        EXPECT_EQ(atTarget, run.result);
        EXPECT_TRUE(
            SameBytes(Contents(drive.Path(atTarget ? "Out/moved.wav" : "source.wav")), source));
        EXPECT_EQ(Contents(drive.Path("Out/target.wav")), old);
        ExpectSignalsRetried(run);
      });
}

// A listing never leaves out an entry it failed to look at: only one that vanished goes.
TEST_F(FileFaultTest, AListingThatCannotLookAtAnEntryIsRefused) {
  LayOut();
  const std::string pattern = drive.Host("Out\\*");
  FStat record;
  {
    // The folder's own status first, then its one entry's.
    const auto statx = KelvoTest::SyscallPatch<&Sys::Table::statx>::Fail(2, EIO);
    EXPECT_EQ(OS::FindFirst64(pattern.c_str(), &record), -1);
    EXPECT_EQ(errno, EIO);
  }
  {
    const auto statx = KelvoTest::SyscallPatch<&Sys::Table::statx>::Fail(2, ENOENT);
    const long handle = OS::FindFirst64(pattern.c_str(), &record);
    ASSERT_NE(handle, -1);
    int entries = 0;
    while (OS::FindNext64(handle, &record) == 0) ++entries;
    EXPECT_EQ(entries, 1);  // ".." only: the vanished entry is left out
    OS::FindClose(handle);
  }
}

class SmallDiskTest : public FileFaultTest {
 protected:
  void SetUp() override {
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  }
  KelvoTest::SmallTmpfs disk{256 * 1024};
};

TEST_F(SmallDiskTest, AFullDiskLeavesTheOldDestinationWhole) {
  LayOut();
  const std::string big = Bytes(400 * 1024, 5);
  drive.WriteFile("big.wav", big);
  std::ofstream(disk.Path("target.wav"), std::ios::binary) << old;
  const uint64_t freeBefore = disk.FreeBytes();

  errno = 0;
  EXPECT_FALSE(
      OS::CopyFileA(drive.Host("big.wav").c_str(), disk.Host("target.wav").c_str(), false));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(Contents(disk.Path("target.wav")), old);
  EXPECT_EQ(NamesIn(disk.Path()), std::set<std::string>{"target.wav"});
  EXPECT_EQ(disk.FreeBytes(), freeBefore);  // the partial copy is gone, not just hidden

  // What fits still arrives whole.
  EXPECT_TRUE(
      OS::CopyFileA(drive.Host("source.wav").c_str(), disk.Host("target.wav").c_str(), false));
  EXPECT_TRUE(SameBytes(Contents(disk.Path("target.wav")), source));
}

TEST_F(SmallDiskTest, MovesAcrossRealFileSystems) {
  LayOut();
  ASSERT_EQ(::chmod(drive.Path("source.wav").c_str(), 0604), 0);
  drive.WriteFile("Kits/kick.wav", "kick");
  drive.WriteFile("big.wav", Bytes(400 * 1024, 6));

  ASSERT_TRUE(OS::MoveFileA(drive.Host("source.wav").c_str(), disk.Host("moved.wav").c_str()));
  EXPECT_FALSE(Exists(drive.Path("source.wav")));
  EXPECT_TRUE(SameBytes(Contents(disk.Path("moved.wav")), source));
  struct stat status {};
  ASSERT_EQ(::stat(disk.Path("moved.wav").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);

  EXPECT_FALSE(OS::MoveFileA(drive.Host("Kits").c_str(), disk.Host("Kits").c_str()));
  EXPECT_EQ(errno, EXDEV);
  EXPECT_TRUE(Exists(drive.Path("Kits/kick.wav")));

  EXPECT_FALSE(OS::MoveFileA(drive.Host("big.wav").c_str(), disk.Host("big.wav").c_str()));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(Contents(drive.Path("big.wav")).size(), 400u * 1024);
  EXPECT_EQ(NamesIn(disk.Path()), std::set<std::string>{"moved.wav"});
}

TEST_F(SmallDiskTest, AMoveAcrossFileSystemsUnderFaults) {
  const std::string from = drive.Host("source.wav");
  const std::string to = disk.Host("moved.wav");
  KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(),
      [&] {
        LayOut();
        std::filesystem::remove(disk.Path("moved.wav"));
      },
      [&] { return OS::MoveFileA(from.c_str(), to.c_str()); },
      [&](const SweepRun& run) {
        const bool atSource = Exists(drive.Path("source.wav"));
        const bool atTarget = Exists(disk.Path("moved.wav"));
        EXPECT_NE(atSource, atTarget);
        EXPECT_EQ(atTarget, run.result);
        EXPECT_TRUE(SameBytes(
            Contents(atTarget ? disk.Path("moved.wav") : drive.Path("source.wav")), source));
        EXPECT_EQ(NamesIn(disk.Path()).size(), atTarget ? 1u : 0u);
        ExpectSignalsRetried(run);
      });
}

}  // namespace
}  // namespace Kelvo
