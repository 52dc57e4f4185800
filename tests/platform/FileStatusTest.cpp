// File services through host-syntax texts: status of files, folders and roots, 64-bit sizes
// and times, the read-only rule of FOpen (which holds for root as well), Access, LocalTime64,
// and a failing system call reported as a failed call.
#ifndef _WIN32
#include <fcntl.h>
#endif
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/OS.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

#ifndef _WIN32
using KelvoTest::SyscallPatch;
#endif
using KelvoTest::TempDrive;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FileStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("Kits/kick.wav", "RIFF....");
    drive.WriteFile("locked.wav", "keep me");
    ASSERT_EQ(chmod(drive.Path("locked.wav").c_str(), 0444), 0);
  }
  TempDrive drive;
};

#ifndef _WIN32  // POSIX only: POSIX permission bits
TEST_F(FileStatusTest, StatMapsKindsAndTheOwnerWriteBit) {
  ASSERT_EQ(chmod(drive.Path("Kits").c_str(), 0555), 0);
  struct Case {
    std::string text;
    int result;
    uint32_t mode;
    int64_t size;
  };
  const Case cases[] = {
      {drive.Host("Kits\\kick.wav"), 0, OS::kModeRegular | OS::kModeWrite, 8},
      {drive.Host("KITS\\kick.wav"), -1, 0, 0},  // the host's names keep their case
      {drive.Host("locked.wav"), 0, OS::kModeRegular, 7},
      {drive.Host("Kits"), 0, OS::kModeFolder, -1},
      {drive.Host("Kits\\"), 0, OS::kModeFolder, -1},
      {drive.Host(), 0, OS::kModeFolder | OS::kModeWrite, -1},
      {drive.Host("Kits\\kick.wav\\"), -1, 0, 0},  // a file is no folder
      {drive.Host("missing.wav"), -1, 0, 0},
      {drive.Host("..\\..\\..\\Kits\\kick.wav"), 0, OS::kModeRegular | OS::kModeWrite, 8},
      {"DRUX_D:\\A\\VOLUME\\KICK.S", -1, 0, 0},
      {"/DRUX_D/A/VOLUME/KICK.S", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OS::Stat64 status{};
    status.size = -7;
    ASSERT_EQ(OS::Stat(c.text.c_str(), &status), c.result);
    if (c.result != 0) {
      EXPECT_EQ(status.size, -7);  // a failure leaves the record alone
      continue;
    }
    EXPECT_EQ(status.mode, c.mode);
    if (c.size >= 0) {
      EXPECT_EQ(status.size, c.size);
    }
  }
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: POSIX file calls
TEST_F(FileStatusTest, TimesAndSizesKeepTheirFullWidth) {
  const std::string path = drive.Path("big.bin");
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t fiveGiB = off_t{5} << 30;
  ASSERT_EQ(ftruncate(fd, fiveGiB), 0);  // sparse: no blocks are written
  close(fd);
  const int64_t in2100 = 4102444800;  // 2100-01-01, past the 32-bit end of time
  const struct timespec times[2] = {{in2100 - 60, 0}, {in2100, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

  OS::Stat64 status;
  ASSERT_EQ(OS::Stat(drive.Host("big.bin").c_str(), &status), 0);
  EXPECT_EQ(status.size, int64_t{5} << 30);
  EXPECT_EQ(status.mtime, in2100);
  EXPECT_EQ(status.atime, in2100 - 60);
  // Creation is the birth time where there is one, else the change time: recent either way.
  EXPECT_LE(status.ctime, static_cast<int64_t>(time(nullptr)));
  EXPECT_GT(status.ctime, static_cast<int64_t>(time(nullptr)) - 3600);
}
#endif  // _WIN32

TEST_F(FileStatusTest, ReadOnlyFilesOpenForReadingOnlyWhoeverAsks) {
  struct Case {
    const char* mode;
    bool writes;
  };
  const Case cases[] = {{"r", false},  {"rb", false}, {"w", true},   {"wb", true},
                        {"a", true},   {"ab", true},  {"r+", true},  {"r+b", true},
                        {"w+b", true}, {"a+", true},  {"rb+", true}, {"wx", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FILE* locked = OS::FOpen(drive.Host("locked.wav").c_str(), c.mode);
    if (c.writes) {
      EXPECT_EQ(locked, nullptr);
      EXPECT_EQ(errno, std::string(c.mode) == "wx" ? EEXIST : EACCES);
    } else {
      ASSERT_NE(locked, nullptr);
      char buffer[16] = {};
      EXPECT_EQ(fread(buffer, 1, sizeof buffer, locked), 7u);
      fclose(locked);
    }
    EXPECT_EQ(Contents(drive.Path("locked.wav")), "keep me");  // never emptied

    FILE* open = OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), c.mode);
    if (std::string(c.mode) == "wx") {
      EXPECT_EQ(open, nullptr);  // exists
    } else {
      ASSERT_NE(open, nullptr);
      fclose(open);
    }
  }
}

TEST_F(FileStatusTest, FOpenCreatesTruncatesAndRefusesWhatIsNoFile) {
  FILE* made = OS::FOpen(drive.Host("Kits\\new.wav").c_str(), "wb");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(fwrite("abc", 1, 3, made), 3u);
  EXPECT_EQ(fclose(made), 0);
  EXPECT_EQ(Contents(drive.Path("Kits/new.wav")), "abc");
  FILE* again = OS::FOpen(drive.Host("Kits\\new.wav").c_str(), "w");
  ASSERT_NE(again, nullptr);
  fclose(again);
  EXPECT_EQ(Contents(drive.Path("Kits/new.wav")), "");

  EXPECT_EQ(OS::FOpen(drive.Host("missing.wav").c_str(), "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(OS::FOpen(drive.Host("Kits").c_str(), "rb"), nullptr);  // a folder
  EXPECT_EQ(OS::FOpen(drive.Host("Kits").c_str(), "wb"), nullptr);
  EXPECT_EQ(OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), "z"), nullptr);
  EXPECT_EQ(OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), nullptr), nullptr);
  EXPECT_EQ(OS::FOpen("DRUX_D:\\A\\V\\K.S", "rb"), nullptr);
}

#ifndef _WIN32  // POSIX only: FIFOs and sockets, POSIX permission bits, POSIX file calls
// Only regular files open, and nothing else makes the call wait: a FIFO with or without a
// process at its other end, and a device.
TEST_F(FileStatusTest, FOpenRefusesFifosAndDevicesAtOnce) {
  ASSERT_EQ(mkfifo(drive.Path("pipe.wav").c_str(), 0600), 0);
  struct Case {
    const char* mode;
    int error;  // without a reader; with one every mode is refused as no file
  } cases[] = {{"rb", EINVAL}, {"r+b", EINVAL}, {"wb", ENXIO}, {"ab", ENXIO}, {"w+", EINVAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(OS::FOpen(drive.Host("pipe.wav").c_str(), c.mode), nullptr);
    EXPECT_EQ(errno, c.error);
  }
  const int reader = open(drive.Path("pipe.wav").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(OS::FOpen(drive.Host("pipe.wav").c_str(), c.mode), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
  char byte;
  EXPECT_EQ(read(reader, &byte, 1), 0);  // nothing was written into the pipe
  close(reader);
  struct stat status;
  ASSERT_EQ(lstat(drive.Path("pipe.wav").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  // Drive C: is the host's root folder, where the devices are.
  for (const char* mode : {"rb", "wb", "r+b"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(OS::FOpen("C:\\dev\\null", mode), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST_F(FileStatusTest, FOpenFailureLeavesTheFileWholeAndNoDescriptor) {
  auto fault = SyscallPatch<&Sys::Table::ftruncate>::Fail(1, EIO);
  EXPECT_EQ(OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), "wb"), nullptr);
  EXPECT_EQ(errno, EIO);
  EXPECT_TRUE(fault.Fired());
  EXPECT_EQ(Contents(drive.Path("Kits/kick.wav")), "RIFF....");
  // The descriptor opened on the way was closed: the next one the process gets is the same.
  const int probe = open("/dev/null", O_RDONLY);
  EXPECT_GE(probe, 0);
  {
    // No stream: the file is not emptied either.
    auto streamFault = SyscallPatch<&Sys::Table::fopencookie>::Fail(1, ENOMEM, 2);
    EXPECT_EQ(OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), "rb"), nullptr);
    EXPECT_EQ(OS::FOpen(drive.Host("Kits\\kick.wav").c_str(), "wb"), nullptr);
    EXPECT_EQ(errno, ENOMEM);
  }
  EXPECT_EQ(Contents(drive.Path("Kits/kick.wav")), "RIFF....");
  close(probe);
  const int next = open("/dev/null", O_RDONLY);
  EXPECT_EQ(next, probe);
  close(next);
}
#endif  // _WIN32

TEST_F(FileStatusTest, AccessAsksForExistenceReadAndWrite) {
  struct Case {
    std::string text;
    int mode;
    int result;
  };
  const Case cases[] = {
      {drive.Host("Kits\\kick.wav"), 0, 0},
      {drive.Host("Kits\\kick.wav"), 2, 0},
      {drive.Host("Kits\\kick.wav"), 4, 0},
      {drive.Host("Kits\\kick.wav"), 6, 0},
      {drive.Host("locked.wav"), 0, 0},
      {drive.Host("locked.wav"), 4, 0},
      {drive.Host("locked.wav"), 2, -1},
      {drive.Host("locked.wav"), 6, -1},
      {drive.Host("Kits"), 0, 0},
      {drive.Host("Kits\\"), 6, 0},
      {drive.Host("Kits\\kick.wav\\"), 0, -1},  // a file is no folder
      {drive.Host("missing.wav"), 0, -1},
#ifndef _WIN32  // POSIX: the file has no execute bit; Windows keeps none to ask for
      {drive.Host("Kits\\kick.wav"), 1, -1},
#endif
      {"DRUX_D:\\A\\VOLUME\\KICK.S", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " mode " + std::to_string(c.mode));
    EXPECT_EQ(OS::Access(c.text.c_str(), c.mode), c.result);
  }
}

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST_F(FileStatusTest, FailingStatusCallIsAFailedStat) {
  auto fault = SyscallPatch<&Sys::Table::statx>::Fail(1, EIO);
  OS::Stat64 status;
  EXPECT_EQ(OS::Stat(drive.Host("Kits\\kick.wav").c_str(), &status), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(OS::Stat(drive.Host("Kits\\kick.wav").c_str(), &status), 0);  // only the first
  EXPECT_EQ(fault.Calls(), 2);
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST_F(FileStatusTest, WithoutStatxTheChangeTimeStandsIn) {
  auto noStatx = SyscallPatch<&Sys::Table::statx>::Fail(1, ENOSYS, 1000);
  OS::Stat64 status;
  ASSERT_EQ(OS::Stat(drive.Host("locked.wav").c_str(), &status), 0);
  EXPECT_TRUE(noStatx.Fired());
  struct stat plain;
  ASSERT_EQ(stat(drive.Path("locked.wav").c_str(), &plain), 0);
  EXPECT_EQ(status.mode, OS::kModeRegular);
  EXPECT_EQ(status.ctime, plain.st_ctime);
  EXPECT_EQ(status.mtime, plain.st_mtime);
  EXPECT_EQ(status.size, 7);
}
#endif  // _WIN32

TEST(LocalTime64Test, ConvertsTheHostsRange) {
  struct tm out {};
  ASSERT_TRUE(OS::LocalTime64(0, &out));  // the tests run with TZ=UTC
  EXPECT_EQ(out.tm_year, 70);
  EXPECT_EQ(out.tm_mday, 1);
  EXPECT_EQ(out.tm_hour, 0);
  ASSERT_TRUE(OS::LocalTime64(4102444800, &out));
  EXPECT_EQ(out.tm_year + 1900, 2100);
  ASSERT_TRUE(OS::LocalTime64(32535215999, &out));  // the last second of the year 3000
  EXPECT_EQ(out.tm_year + 1900, 3000);
  EXPECT_EQ(out.tm_mon, 11);
  EXPECT_EQ(out.tm_mday, 31);
  EXPECT_FALSE(OS::LocalTime64(32535216000, &out));
  EXPECT_FALSE(OS::LocalTime64(-1, &out));
  EXPECT_FALSE(OS::LocalTime64(INT64_MIN, &out));
  EXPECT_FALSE(OS::LocalTime64(0, nullptr));
}

}  // namespace
}  // namespace Kelvo
