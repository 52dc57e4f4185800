// The current directory in host syntax: GetCwd below the current drive (the longest folder
// prefix), ERANGE for a short buffer, no drive below; ChDir with host-syntax texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::TempDrive;

// Restores the process's current directory when the test ends.
class WorkingDirTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getcwd(m_saved, sizeof m_saved), nullptr); }
  void TearDown() override { EXPECT_EQ(chdir(m_saved), 0); }

  std::string Cwd() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
  }

 private:
  char m_saved[PATH_MAX];
};

TEST_F(WorkingDirTest, RoundTripsThroughHostSyntax) {
  TempDrive drive;
  drive.MakeFolder("Kits/909");
  struct Case {
    std::string change;  // host syntax
    std::string posix;   // where it lands
    std::string host;    // what GetCwd answers
  };
  const std::string d(1, drive.Letter());
  const Case cases[] = {
      {drive.Host("Kits\\909"), drive.Path("Kits/909"), d + ":\\Kits\\909"},
      {"..", drive.Path("Kits"), d + ":\\Kits"},
      {"..\\..\\..", drive.Folder(), d + ":\\"},  // stops at the drive's root
      {"Kits\\", drive.Path("Kits"), d + ":\\Kits"},
      {"\\Kits\\909", drive.Path("Kits/909"), d + ":\\Kits\\909"},
      {"\\", drive.Folder(), d + ":\\"},
#ifdef _WIN32
      {"C:\\", "C:\\", "C:\\"},  // the system's drive
#else
      {"C:\\", "/", "C:\\"},  // the host's root folder
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(OS::ChDir(c.change.c_str()), 0);
    EXPECT_EQ(Cwd(), c.posix);
    char buffer[1024];
    ASSERT_NE(OS::GetCwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer), c.host);
    ASSERT_EQ(OS::ChDir(buffer), 0);  // what GetCwd answers leads back to the same place
    EXPECT_EQ(Cwd(), c.posix);
  }
}

TEST_F(WorkingDirTest, ShortBufferFailsWithRangeSoTheCallerCanGrowIt) {
  TempDrive drive;
  drive.MakeFolder("Kits");
  ASSERT_EQ(OS::ChDir(drive.Host("Kits").c_str()), 0);
  const std::string expected = std::string(1, drive.Letter()) + ":\\Kits";
  char buffer[64];
  errno = 0;
  EXPECT_EQ(OS::GetCwd(buffer, expected.size()), nullptr);  // no room for the end
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(OS::GetCwd(buffer, expected.size() + 1), buffer);
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(OS::GetCwd(nullptr, 64), nullptr);
  // Out of Kits again: Windows removes no folder that is the current one.
  EXPECT_EQ(OS::ChDir(drive.Host().c_str()), 0);
}

#ifndef _WIN32  // POSIX only: Windows' current folder holds 260 characters at most
TEST_F(WorkingDirTest, LongDirectoriesAreReadWhole) {
  TempDrive drive;
  std::string rest;
  for (int i = 0; i < 12; ++i) rest += (i ? "/" : "") + std::string(100, 'a' + i);
  drive.MakeFolder(rest);
  ASSERT_EQ(chdir(drive.Path(rest).c_str()), 0);
  std::vector<char> buffer(4096);
  ASSERT_NE(OS::GetCwd(buffer.data(), buffer.size()), nullptr);
  std::string expected = std::string(1, drive.Letter()) + ":\\" + rest;
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(std::string(buffer.data()), expected);
}
#endif  // _WIN32

TEST_F(WorkingDirTest, FailsBelowNoDriveAndForTextsThatNameNothing) {
  TempDrive drive;
  drive.WriteFile("file.wav");
  EXPECT_EQ(OS::ChDir(drive.Host("missing").c_str()), -1);
  EXPECT_EQ(OS::ChDir(drive.Host("file.wav").c_str()), -1);
  EXPECT_EQ(OS::ChDir("DRUX_D:\\A"), -1);
  EXPECT_EQ(OS::ChDir("Q:\\"), -1);
}

#ifndef _WIN32
// POSIX: C: is the library's own folder drive, which can be taken away; Windows keeps it.
TEST_F(WorkingDirTest, FailsInAFolderBelowNoDrive) {
  // A folder on no drive once C: is gone.
  char outside[] = "/tmp/kelvo-nodrive-XXXXXX";
  ASSERT_NE(mkdtemp(outside), nullptr);
  ASSERT_EQ(chdir(outside), 0);
  ASSERT_TRUE(Host::Unmount('C'));
  char buffer[1024];
  errno = 0;
  const char* cwd = OS::GetCwd(buffer, sizeof buffer);
  const int error = errno;
  const int relative = OS::ChDir(".");  // relative texts need a current drive
  ASSERT_TRUE(Host::MountFolder('C', "/"));
  Host::DispatchDeviceChanges();
  EXPECT_EQ(cwd, nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(relative, -1);
  EXPECT_EQ(rmdir(outside), 0);
}
#endif

}  // namespace
}  // namespace Kelvo
