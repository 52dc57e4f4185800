// The library's temporaries: a writer holds its pending file locked while it has a name, and the
// next writer into that folder removes the temporaries of dead writers and keeps those of live
// ones, and every file that is not of the temporaries' shape.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/OS.h"
#include "platform/PendingName.h"
#include "platform/posix/StaleTemporariesTestHelper.h"
#include "support/FileChecks.h"
#include "support/NoUnnamedFiles.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::NamesIn;
using KelvoTest::OpenWithoutUnnamedFiles;
using KelvoTest::SyscallPatch;
using KelvoTest::TempDrive;

const char kDead[] = ".kelvo-00000000000000d1.part";
const char kLive[] = ".kelvo-00000000000000a1.part";

// A child process that makes `path` and holds a lock on it until the returned pipe is closed
// (or, with `exitAtOnce`, exits as soon as it has locked it, as a killed writer would).
struct Holder {
  pid_t pid = -1;
  int release = -1;
};

Holder HoldLocked(const std::string& path, bool exitAtOnce) {
  int ready[2];
  int release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(release[1]);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    if (exitAtOnce) _exit(0);
    char byte;
    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char ok = 'n';
  EXPECT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  close(ready[0]);
  if (exitAtOnce) {
    waitpid(pid, nullptr, 0);
    close(release[1]);
    return {};
  }
  return {pid, release[1]};
}

void Release(const Holder& holder) {
  close(holder.release);
  waitpid(holder.pid, nullptr, 0);
}

bool Committed(const TempDrive& drive, const char* target, bool failIfExists) {
  auto file = OS::PendingFile::Begin(drive.Host(target).c_str(), failIfExists);
  return file && file->Write("new", 3) && file->Commit();
}

TEST(PendingNames, AreOfOneShape) {
  const std::string fresh = Platform::NewPendingName();
  EXPECT_TRUE(Platform::IsPendingName(fresh.c_str())) << fresh;
  EXPECT_NE(Platform::NewPendingName(), fresh);
  for (const char* name : {kDead, kLive}) EXPECT_TRUE(Platform::IsPendingName(name)) << name;
  for (const char* name : {".kelvo-0000000000000d1.part", ".kelvo-00000000000000D1.part",
                           ".kelvo-00000000000000d1.partx", "kelvo-00000000000000d1.part",
                           ".kelvo-00000000000000g1.part", ".x.img.kelvo-partial", ""}) {
    EXPECT_FALSE(Platform::IsPendingName(name)) << name;
  }
}

TEST(StaleTemporaries, ADeadWritersAreRemovedALiveWritersKept) {
  Platform::ForgetSweptFolders();
  TempDrive drive;
  for (const bool failIfExists : {true, false}) {
    SCOPED_TRACE(failIfExists ? "a new file" : "a replacement");
    const std::string folder = failIfExists ? "New" : "Replace";
    drive.WriteFile(folder + "/old.wav", "old");
    drive.WriteFile(folder + "/.kelvo-notours.part", "kept");
    drive.MakeFolder(folder + "/.kelvo-00000000000000f0.part");  // a folder is no temporary
    HoldLocked(drive.Path(folder + "/") + kDead, true);
    const Holder live = HoldLocked(drive.Path(folder + "/") + kLive, false);
    const std::string target = folder + (failIfExists ? "\\new.wav" : "\\old.wav");
    ASSERT_TRUE(Committed(drive, target.c_str(), failIfExists));
    std::set<std::string> expected = {"old.wav", ".kelvo-notours.part",
                                      ".kelvo-00000000000000f0.part", kLive};
    if (failIfExists) expected.insert("new.wav");
    EXPECT_EQ(NamesIn(drive.Path(folder)), expected);
    EXPECT_EQ(KelvoTest::Contents(drive.Path(folder + (failIfExists ? "/new.wav" : "/old.wav"))),
              "new");
    Release(live);
  }
}

// Where the file system makes no unnamed files the temporary has a name all the time it is
// written, and its writer holds it locked for all that time.

TEST(StaleTemporaries, ANamedTemporaryIsLockedWhileItIsWritten) {
  Platform::ForgetSweptFolders();
  TempDrive drive;
  drive.MakeFolder("Out");
  const SyscallPatch<&Sys::Table::openat> open(&OpenWithoutUnnamedFiles);
  auto file = OS::PendingFile::Begin(drive.Host("Out\\new.wav").c_str(), true);
  ASSERT_TRUE(file);
  const std::set<std::string> names = NamesIn(drive.Path("Out"));
  ASSERT_EQ(names.size(), 1u);
  const std::string temporary = *names.begin();
  EXPECT_TRUE(Platform::IsPendingName(temporary.c_str())) << temporary;
  const int other = ::open((drive.Path("Out/") + temporary).c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_TRUE(file->Write("whole", 5));
  EXPECT_TRUE(file->Commit());
  close(other);
  EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"new.wav"});
}

// A replacement written unnamed takes a temporary name for its rename over the target: it is
// locked from before it has that name, so no sweep between the link and the rename takes it.
int Renames = 0;
int LockableTemporaries = 0;
int RenameAfterTryingTheLock(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                             unsigned flags) {
  ++Renames;
  const int other = ::openat(olddirfd, oldpath, O_RDONLY | O_CLOEXEC);
  if (other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0) ++LockableTemporaries;
  if (other >= 0) close(other);
  return Sys::RealCalls().renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
}

TEST(StaleTemporaries, AReplacementIsLockedOnceItHasATemporaryName) {
  Platform::ForgetSweptFolders();
  TempDrive drive;
  drive.WriteFile("Out/old.wav", "old");
  Renames = LockableTemporaries = 0;
  {
    const SyscallPatch<&Sys::Table::renameat2> rename(&RenameAfterTryingTheLock);
    auto file = OS::PendingFile::Begin(drive.Host("Out\\old.wav").c_str(), false);
    ASSERT_TRUE(file);
    EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"old.wav"});
    EXPECT_TRUE(file->Write("new", 3));
    EXPECT_TRUE(file->Commit());
  }
  EXPECT_EQ(Renames, 1);
  EXPECT_EQ(LockableTemporaries, 0);
  EXPECT_EQ(KelvoTest::Contents(drive.Path("Out/old.wav")), "new");
  EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"old.wav"});
}

// A writer that may replace, whose target is not there, links the file under the target's name
// at once: it never has a temporary name that a kill before the rename would leave behind.
TEST(StaleTemporaries, AWriterThatMayReplaceANewTargetTakesNoTemporaryName) {
  Platform::ForgetSweptFolders();
  TempDrive drive;
  drive.MakeFolder("Out");
  Renames = LockableTemporaries = 0;
  {
    const SyscallPatch<&Sys::Table::renameat2> rename(&RenameAfterTryingTheLock);
    auto file = OS::PendingFile::Begin(drive.Host("Out\\new.wav").c_str(), false);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Write("new", 3));
    EXPECT_TRUE(file->Commit());
  }
  EXPECT_EQ(Renames, 0);
  EXPECT_EQ(KelvoTest::Contents(drive.Path("Out/new.wav")), "new");
  EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"new.wav"});
}

// A sweep that locks a writer's new temporary between its create and its lock takes it: the
// writer gives that name up and makes another.
TEST(StaleTemporaries, AWriterGivesUpATemporaryASweepTook) {
  Platform::ForgetSweptFolders();
  TempDrive drive;
  drive.MakeFolder("Out");
  const SyscallPatch<&Sys::Table::openat> open(&OpenWithoutUnnamedFiles);
  const auto lock = SyscallPatch<&Sys::Table::flock>::Fail(1, EWOULDBLOCK);
  auto file = OS::PendingFile::Begin(drive.Host("Out\\new.wav").c_str(), true);
  ASSERT_TRUE(file);
  EXPECT_TRUE(lock.Fired());
  EXPECT_TRUE(file->Write("whole", 5));
  EXPECT_TRUE(file->Commit());
  // The file arrived; the given-up temporary is left to the sweep that took it.
  std::set<std::string> names = NamesIn(drive.Path("Out"));
  EXPECT_EQ(names.erase("new.wav"), 1u);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(Platform::IsPendingName(names.begin()->c_str()));
}

}  // namespace
}  // namespace Kelvo
