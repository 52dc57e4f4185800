// CopyFileA, the pending file behind it, and MoveFileA: contents, permission bits and times
// arrive whole; an existing destination is kept or wholly replaced; the kernel's fast ways fall
// back one to the next; a move never replaces and copies a file across file systems.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/OS.h"
#include "platform/posix/CopyFile.h"
#include "platform/posix/CopyFilePipeTestHelper.h"
#include "platform/posix/PendingFile.h"
#include "support/DiscImages.h"
#include "support/FileChecks.h"
#include "support/NoUnnamedFiles.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::Bytes;
using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::NamesIn;
using KelvoTest::OpenWithoutUnnamedFiles;
using KelvoTest::SameBytes;
using KelvoTest::StatusOf;
using KelvoTest::SyscallPatch;
using KelvoTest::TempDrive;

// The file system type that ReportFileSystem, put in place of fstatfs, reports.
long& ReportedFileSystem() {
  static long type = 0;
  return type;
}
int ReportFileSystem(int, struct statfs* out) {
  *out = {};
  out->f_type = ReportedFileSystem();
  return 0;
}

// The pipes the process holds open beyond the standard three, by descriptor: their inodes.
std::map<int, ino_t> OpenPipes() {
  std::map<int, ino_t> pipes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    struct stat status;
    if (fd > 2 && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode)) pipes[fd] = status.st_ino;
  }
  return pipes;
}

class CopyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("source.wav", source);
    ASSERT_EQ(::chmod(drive.Path("source.wav").c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, drive.Path("source.wav").c_str(), times, 0), 0);
    drive.MakeFolder("Out");
  }

  std::string Host(const char* rest) const { return drive.Host(rest); }
  std::string Path(const char* rest) const { return drive.Path(rest); }

  const std::string source = Bytes(300000, 1);
  TempDrive drive;
};

TEST_F(CopyFileTest, CopiesContentsPermissionBitsAndModificationTime) {
  ASSERT_TRUE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), source));
  EXPECT_EQ(StatusOf(Path("Out/copy.wav")).st_mode & 07777, 0640u);
  EXPECT_EQ(StatusOf(Path("Out/copy.wav")).st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"copy.wav"});
  EXPECT_TRUE(SameBytes(Contents(Path("source.wav")), source));
}

TEST_F(CopyFileTest, AnExistingDestinationIsKeptOrWhollyReplaced) {
  enum class Dest { kNone, kWritable, kReadOnly };
  struct Case {
    Dest dest;
    bool failIfExists;
    bool result;
    int error;
  };
  const Case cases[] = {
      {Dest::kNone, true, true, 0},           {Dest::kNone, false, true, 0},
      {Dest::kWritable, true, false, EEXIST}, {Dest::kWritable, false, true, 0},
      {Dest::kReadOnly, true, false, EEXIST}, {Dest::kReadOnly, false, false, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.dest)) + (c.failIfExists ? " fail if exists" : " replace"));
    const std::string target = Path("Out/target.wav");
    ::chmod(target.c_str(), 0644);
    std::filesystem::remove(target);
    if (c.dest != Dest::kNone) {
      drive.WriteFile("Out/target.wav", "old contents");
      ASSERT_EQ(::chmod(target.c_str(), c.dest == Dest::kReadOnly ? 0444 : 0600), 0);
    }
    errno = 0;
    EXPECT_EQ(
        OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\target.wav").c_str(), c.failIfExists),
        c.result);
    if (c.result) {
      EXPECT_TRUE(SameBytes(Contents(target), source));
      EXPECT_EQ(StatusOf(target).st_mode & 07777, 0640u);
    } else {
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(Contents(target), "old contents");
    }
    EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"target.wav"});
  }
}

TEST_F(CopyFileTest, EndsThatAreNoFilesFail) {
  drive.MakeFolder("Folder");
  drive.MakeFolder("Frozen");
  drive.WriteFile("elsewhere.wav", "outside");
  ASSERT_EQ(::chmod(Path("Frozen").c_str(), 0555), 0);
  ASSERT_EQ(::symlink(Path("source.wav").c_str(), Path("link.wav").c_str()), 0);
  ASSERT_EQ(::symlink(Path("elsewhere.wav").c_str(), Path("Out/linked.wav").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  const Case cases[] = {
      {"Folder", "Out\\a.wav", EISDIR},
      {"source.wav", "Folder", EISDIR},
      {"source.wav", "Out\\a.wav\\", EISDIR},
      {"link.wav", "Out\\a.wav", ELOOP},  // a link is not followed
      {"fifo", "Out\\a.wav", EINVAL},     // and a FIFO does not hold the copy up
      {"missing.wav", "Out\\a.wav", ENOENT},
      {"source.wav", "Missing\\a.wav", ENOENT},
      {"source.wav", "Frozen\\a.wav", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    errno = 0;
    EXPECT_FALSE(OS::CopyFileA(Host(c.from).c_str(), Host(c.to).c_str(), false));
    EXPECT_EQ(errno, c.error) << std::strerror(errno);
  }
  EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"linked.wav"});
  EXPECT_TRUE(NamesIn(Path("Frozen")).empty());
  ::chmod(Path("Frozen").c_str(), 0755);

  // A link at the destination is replaced as a link: what it points to stays as it was.
  ASSERT_TRUE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\linked.wav").c_str(), false));
  EXPECT_TRUE(S_ISREG(StatusOf(Path("Out/linked.wav")).st_mode));
  EXPECT_EQ(Contents(Path("elsewhere.wav")), "outside");
}

// Each way the kernel offers may be missing; the next one takes over where it stopped. The own
// pipe is tried first only on file systems whose kernel copy goes through the page cache.
TEST_F(CopyFileTest, FastWaysFallBackOneToTheNext) {
  using FileSystem = SyscallPatch<&Sys::Table::fstatfs>;
  using Splice = SyscallPatch<&Sys::Table::splice>;
  using Range = SyscallPatch<&Sys::Table::copy_file_range>;
  using Send = SyscallPatch<&Sys::Table::sendfile>;
  using Read = SyscallPatch<&Sys::Table::read>;
  struct Case {
    const char* what;
    long fileSystem;  // the destination's file system type
    int spliceError;  // 0: splicing through a pipe works
    int rangeError;   // 0: copy_file_range works
    int sendError;    // 0: sendfile works
    bool throughPipe;
  };
  const Case cases[] = {
      {"an own pipe on ext4", EXT4_SUPER_MAGIC, 0, 0, 0, true},
      {"an own pipe on tmpfs", TMPFS_MAGIC, 0, 0, 0, true},
      {"the file system's copy on XFS", XFS_SUPER_MAGIC, 0, 0, 0, false},
      {"no splice", EXT4_SUPER_MAGIC, EINVAL, 0, 0, false},
      {"no copy across file systems", XFS_SUPER_MAGIC, 0, EXDEV, 0, false},
      {"no copy_file_range", EXT4_SUPER_MAGIC, ENOSYS, ENOSYS, 0, false},
      {"not on this file system", XFS_SUPER_MAGIC, 0, EOPNOTSUPP, 0, false},
      {"plain reads and writes", EXT4_SUPER_MAGIC, EINVAL, ENOSYS, EINVAL, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = Path("Out/copy.wav");
    std::filesystem::remove(target);
    const FileSystem fileSystem(&ReportFileSystem);
    ReportedFileSystem() = c.fileSystem;
    Platform::ForgetFileSystems();
    Splice splice = c.spliceError ? Splice::Fail(1, c.spliceError, 1 << 30) : Splice::Fail(0, 0, 0);
    Range range = c.rangeError ? Range::Fail(1, c.rangeError, 1 << 30) : Range::Fail(0, 0, 0);
    Send send = c.sendError ? Send::Fail(1, c.sendError, 1 << 30) : Send::Fail(0, 0, 0);
    Read reads = Read::Fail(0, 0, 0);  // counts only
    ASSERT_TRUE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
    EXPECT_TRUE(SameBytes(Contents(target), source));
    EXPECT_EQ(range.Calls() > 0, !c.throughPipe);
    EXPECT_EQ(send.Calls() > 0, c.rangeError != 0);
    EXPECT_EQ(reads.Calls() > 0, c.sendError != 0);
  }
}

// A file system whose fast copy answers 0 before the end does not cut the copy short.
TEST_F(CopyFileTest, AnEarlyEndFromTheFastWayIsCheckedByReading) {
  using Splice = SyscallPatch<&Sys::Table::splice>;
  using Range = SyscallPatch<&Sys::Table::copy_file_range>;
  using Send = SyscallPatch<&Sys::Table::sendfile>;
  const Splice splice = Splice::Fail(1, 0, 1 << 30, 0);
  const Range range = Range::Fail(1, 0, 1 << 30, 0);
  const Send send = Send::Fail(1, 0, 1 << 30, 0);
  ASSERT_TRUE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), source));
}

// Copies through the own pipe, whatever file system the test runs on.
class CopyPipeTest : public CopyFileTest {
 protected:
  void SetUp() override {
    CopyFileTest::SetUp();
    ReportedFileSystem() = EXT4_SUPER_MAGIC;
    Platform::ForgetFileSystems();
  }

  bool CopyTo(const char* name) const {
    const std::string target = std::string("Out\\") + name;
    return OS::CopyFileA(Host("source.wav").c_str(), Host(target.c_str()).c_str(), true);
  }

  // Copies to `name` through a pipe made for it, and answers that pipe's descriptors: a failed
  // copy first takes away any pipe the thread has.
  std::map<int, ino_t> CopyThroughNewPipe(const char* name) const {
    {
      const auto full = SyscallPatch<&Sys::Table::splice>::Fail(2, ENOSPC);
      EXPECT_FALSE(CopyTo(name));
    }
    const std::map<int, ino_t> before = OpenPipes();
    EXPECT_TRUE(CopyTo(name));
    std::map<int, ino_t> made;
    for (const auto& pipe : OpenPipes()) {
      if (before.count(pipe.first) == 0) made.insert(pipe);
    }
    return made;
  }

  const SyscallPatch<&Sys::Table::fstatfs> fileSystem{&ReportFileSystem};
};

// A copy that fails part way leaves nothing behind, in the folder or in the pipe: the next copy
// gets its own bytes only.
TEST_F(CopyPipeTest, AFailedCopyLeavesNoBytesForTheNext) {
  {
    // The first move out of the pipe.
    const auto full = SyscallPatch<&Sys::Table::splice>::Fail(2, ENOSPC);
    EXPECT_FALSE(CopyTo("copy.wav"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(full.Fired());
  }
  EXPECT_TRUE(NamesIn(Path("Out")).empty());
  const std::string other = Bytes(5000, 2);
  drive.WriteFile("other.wav", other);
  ASSERT_TRUE(OS::CopyFileA(Host("other.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), other));
}

// An application may close the library's pipe and give its numbers to a pipe of its own: a copy
// neither takes that pipe's bytes nor leaves any in it.
TEST_F(CopyPipeTest, ReusedDescriptorsAreNotTakenForThePipe) {
  const std::map<int, ino_t> library = CopyThroughNewPipe("first.wav");
  ASSERT_EQ(library.size(), 2u);
  int own[2];
  ASSERT_EQ(::pipe2(own, O_NONBLOCK), 0);
  ASSERT_EQ(::write(own[1], "app", 3), 3);
  for (const auto& pipe : library) {
    const bool readEnd = (::fcntl(pipe.first, F_GETFL) & O_ACCMODE) == O_RDONLY;
    ASSERT_EQ(::dup2(readEnd ? own[0] : own[1], pipe.first), pipe.first);
  }
  ASSERT_TRUE(CopyTo("second.wav"));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/second.wav")), source));
  char left[8];
  EXPECT_EQ(::read(own[0], left, sizeof left), 3);
  EXPECT_EQ(std::string(left, 3), "app");
  EXPECT_EQ(::read(own[0], left, sizeof left), -1);
  for (const auto& pipe : library) ::close(pipe.first);
  ::close(own[0]);
  ::close(own[1]);
}

// On ext4 a copy takes the room for the whole source at once, past the file's end, so that
// the size stays what is written; a file system that refuses only costs speed.
TEST_F(CopyPipeTest, RoomTakenAtOnceIsOnlyAdvice) {
  using Room = SyscallPatch<&Sys::Table::fallocate>;
  for (const int error : {0, EOPNOTSUPP, ENOSPC}) {
    SCOPED_TRACE(error);
    std::filesystem::remove(Path("Out/copy.wav"));
    const Room room = error != 0 ? Room::Fail(1, error) : Room::Fail(0, 0);
    ASSERT_TRUE(CopyTo("copy.wav"));
    EXPECT_EQ(room.Calls(), 1);
    EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), source));
    EXPECT_EQ(StatusOf(Path("Out/copy.wav")).st_size, off_t(source.size()));
  }
}

// A source that ends before the size it had when opened gives the room beyond its end back.
TEST_F(CopyPipeTest, ASourceThatEndsEarlyLeavesNoRoomBeyondItsEnd) {
  const int in = ::open(Path("source.wav").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  auto out = Platform::PosixPendingFile::Begin(Path("Out/copy.wav"), true);
  ASSERT_TRUE(out);
  const off_t promised = off_t(source.size()) + (off_t(8) << 20);
  EXPECT_TRUE(Platform::CopyContents(in, out.get(), promised));
  EXPECT_TRUE(out->Commit());
  ::close(in);
  const struct stat copy = StatusOf(Path("Out/copy.wav"));
  EXPECT_EQ(copy.st_size, off_t(source.size()));
  EXPECT_LT(off_t(copy.st_blocks) * 512, off_t(source.size()) + (off_t(1) << 20));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), source));
}

// A forked child copies through a pipe of its own: through its parent's, the two processes
// would take each other's bytes.
TEST_F(CopyPipeTest, AForkedChildCopiesThroughAPipeOfItsOwn) {
  const std::map<int, ino_t> parents = CopyThroughNewPipe("parent.wav");
  ASSERT_EQ(parents.size(), 2u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool fine = CopyTo("child.wav") && Contents(Path("Out/child.wav")) == source;
    for (const auto& pipe : OpenPipes()) {
      for (const auto& parent : parents) fine = fine && pipe.second != parent.second;
    }
    ::_exit(fine ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(CopyTo("after.wav"));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/after.wav")), source));
}

TEST_F(CopyFileTest, APendingFileTakesThePlaceOnlyWhenCommitted) {
  drive.WriteFile("Out/old.wav", "old");
  ASSERT_EQ(::chmod(Path("Out/old.wav").c_str(), 0604), 0);
  {
    auto file = OS::PendingFile::Begin(Host("Out\\old.wav").c_str(), false);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Write("half", 4));
    // A replacement has no name of its own while it is written either.
    EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"old.wav"});
  }
  EXPECT_EQ(Contents(Path("Out/old.wav")), "old");
  EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"old.wav"});

  auto file = OS::PendingFile::Begin(Host("Out\\old.wav").c_str(), false);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("new", 3));
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(Contents(Path("Out/old.wav")), "new");
  EXPECT_EQ(StatusOf(Path("Out/old.wav")).st_mode & 07777, 0604u);  // the replaced file's bits
  EXPECT_FALSE(file->Commit());

  // An entry that appears while the file is written wins over a copy that must not replace.
  auto fresh = OS::PendingFile::Begin(Host("Out\\fresh.wav").c_str(), true);
  ASSERT_TRUE(fresh);
  drive.WriteFile("Out/fresh.wav", "first");
  EXPECT_FALSE(fresh->Commit());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Contents(Path("Out/fresh.wav")), "first");
  EXPECT_EQ(NamesIn(Path("Out")), (std::set<std::string>{"fresh.wav", "old.wav"}));

  // Nothing is begun where it could not end well.
  ASSERT_EQ(::chmod(Path("Out/old.wav").c_str(), 0444), 0);
  EXPECT_FALSE(OS::PendingFile::Begin(Host("Out\\old.wav").c_str(), false));
  EXPECT_FALSE(OS::PendingFile::Begin(Host("Out").c_str(), false));
  EXPECT_FALSE(OS::PendingFile::Begin(Host("Missing\\a.wav").c_str(), false));
  EXPECT_FALSE(OS::PendingFile::Begin(Host("Out\\fresh.wav").c_str(), true));
  EXPECT_EQ(NamesIn(Path("Out")), (std::set<std::string>{"fresh.wav", "old.wav"}));
}

// Unnamed files are made where the file system allows, so no one sees a copy before it is
// whole; every way of naming one falls back to the next.
TEST_F(CopyFileTest, ACopyThatReplacesNothingIsNamedOnlyWhenWhole) {
  {
    auto file = OS::PendingFile::Begin(Host("Out\\new.wav").c_str(), true);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Write("whole", 5));
    EXPECT_TRUE(NamesIn(Path("Out")).empty());
    EXPECT_TRUE(file->Commit());
  }
  EXPECT_EQ(Contents(Path("Out/new.wav")), "whole");

  using Link = SyscallPatch<&Sys::Table::linkat>;
  struct Case {
    const char* what;
    int linkFailures;  // linkat calls that answer ENOENT, as they do without the privilege or /proc
    bool unnamed;      // open may make unnamed files
  };
  const Case cases[] = {
      {"linked by its descriptor", 0, true},
      {"linked by its name under /proc", 1, true},
      {"copied into a named file", 2, true},
      {"a file system without unnamed files", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("Out/copy.wav"));
    const Link link = Link::Fail(1, ENOENT, c.linkFailures);
    std::unique_ptr<SyscallPatch<&Sys::Table::openat>> open;
    if (!c.unnamed)
      open = std::make_unique<SyscallPatch<&Sys::Table::openat>>(&OpenWithoutUnnamedFiles);
    ASSERT_TRUE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
    EXPECT_TRUE(SameBytes(Contents(Path("Out/copy.wav")), source));
    EXPECT_EQ(StatusOf(Path("Out/copy.wav")).st_mode & 07777, 0640u);
    EXPECT_EQ(StatusOf(Path("Out/copy.wav")).st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(NamesIn(Path("Out")), (std::set<std::string>{"copy.wav", "new.wav"}));
    EXPECT_FALSE(OS::CopyFileA(Host("source.wav").c_str(), Host("Out\\copy.wav").c_str(), true));
  }
}

TEST_F(CopyFileTest, MovesNeverReplace) {
  drive.WriteFile("Kits/kick.wav", "kick");
  drive.WriteFile("Kits/Sub/snare.wav", "snare");
  drive.WriteFile("taken.wav", "taken");
  drive.WriteFile("locked.wav", "locked");
  drive.MakeFolder("Frozen");
  ASSERT_EQ(::chmod(Path("locked.wav").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(Path("Frozen").c_str(), 0555), 0);
  ASSERT_EQ(::symlink(Path("Kits").c_str(), Path("KitsLink").c_str()), 0);
  struct Case {
    const char* from;
    const char* to;
    bool result;
    int error;
    const char* gone;     // relative path that must be gone afterwards
    const char* present;  // relative path that must be there afterwards
  };
  const Case cases[] = {
      {"source.wav", "taken.wav", false, EEXIST, nullptr, "source.wav"},
      {"source.wav", "Out\\moved.wav", true, 0, "source.wav", "Out/moved.wav"},
      {"locked.wav", "Out\\locked.wav", true, 0, "locked.wav", "Out/locked.wav"},
      {"Kits", "Out\\Kits", true, 0, "Kits", "Out/Kits/Sub/snare.wav"},
      {"Out\\Kits", "Out\\Kits\\Sub\\Kits", false, EINVAL, nullptr, "Out/Kits"},
      {"Out\\Kits\\kick.wav\\", "kick.wav", false, ENOTDIR, nullptr, "Out/Kits/kick.wav"},
      {"KitsLink", "Out\\KitsLink", true, 0, "KitsLink", "Out/KitsLink"},
      {"taken.wav", "Frozen\\taken.wav", false, EACCES, nullptr, "taken.wav"},
      {"", "Out\\Root", false, EBUSY, "Out/Root", "Out"},
      {"missing.wav", "Out\\x.wav", false, ENOENT, "Out/x.wav", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    errno = 0;
    EXPECT_EQ(OS::MoveFileA(Host(c.from).c_str(), Host(c.to).c_str()), c.result);
    if (!c.result) {
      EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    if (c.gone) {
      EXPECT_FALSE(Exists(Path(c.gone)));
    }
    if (c.present) {
      EXPECT_TRUE(Exists(Path(c.present)));
    }
  }
  EXPECT_TRUE(SameBytes(Contents(Path("Out/moved.wav")), source));
  EXPECT_TRUE(S_ISLNK(StatusOf(Path("Out/KitsLink")).st_mode));
  ::chmod(Path("Frozen").c_str(), 0755);
}

// A rename that the file system refuses across its bounds becomes a copy and a removal.
TEST_F(CopyFileTest, MovesAcrossFileSystemsCopyFilesOnly) {
  using Rename = SyscallPatch<&Sys::Table::renameat2>;
  drive.WriteFile("Kits/kick.wav", "kick");
  {
    const Rename rename = Rename::Fail(1, EXDEV);
    ASSERT_TRUE(OS::MoveFileA(Host("source.wav").c_str(), Host("Out\\moved.wav").c_str()));
    EXPECT_TRUE(rename.Fired());
  }
  EXPECT_FALSE(Exists(Path("source.wav")));
  EXPECT_TRUE(SameBytes(Contents(Path("Out/moved.wav")), source));
  EXPECT_EQ(StatusOf(Path("Out/moved.wav")).st_mode & 07777, 0640u);
  EXPECT_EQ(StatusOf(Path("Out/moved.wav")).st_mtim.tv_sec, 1234567890);
  {
    const Rename rename = Rename::Fail(1, EXDEV);
    EXPECT_FALSE(OS::MoveFileA(Host("Kits").c_str(), Host("Out\\Kits").c_str()));
    EXPECT_EQ(errno, EXDEV);
  }
  EXPECT_TRUE(Exists(Path("Kits/kick.wav")));
  EXPECT_FALSE(Exists(Path("Out/Kits")));
  {
    // A source that cannot be removed takes its copy back with it: nothing is there twice.
    const Rename rename = Rename::Fail(1, EXDEV);
    const auto unlink = SyscallPatch<&Sys::Table::unlink>::Fail(1, EACCES);
    EXPECT_FALSE(OS::MoveFileA(Host("Kits\\kick.wav").c_str(), Host("Out\\kick.wav").c_str()));
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(Contents(Path("Kits/kick.wav")), "kick");
  EXPECT_EQ(NamesIn(Path("Out")), std::set<std::string>{"moved.wav"});
  {
    const Rename rename = Rename::Fail(1, EXDEV);
    EXPECT_FALSE(OS::MoveFileA(Host("Kits\\kick.wav").c_str(), Host("Out\\moved.wav").c_str()));
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_TRUE(SameBytes(Contents(Path("Out/moved.wav")), source));
  EXPECT_EQ(Contents(Path("Kits/kick.wav")), "kick");
}

// A file system without RENAME_NOREPLACE still never has a move replace anything.
TEST_F(CopyFileTest, MovesWithoutNoReplaceStillNeverReplace) {
  using Rename = SyscallPatch<&Sys::Table::renameat2>;
  drive.WriteFile("taken.wav", "taken");
  drive.WriteFile("Kits/kick.wav", "kick");
  {
    const Rename rename = Rename::Fail(1, EINVAL);
    EXPECT_FALSE(OS::MoveFileA(Host("source.wav").c_str(), Host("taken.wav").c_str()));
    EXPECT_EQ(errno, EEXIST);
  }
  {
    const Rename rename = Rename::Fail(1, EINVAL);
    EXPECT_TRUE(OS::MoveFileA(Host("source.wav").c_str(), Host("Out\\moved.wav").c_str()));
  }
  {
    const Rename rename = Rename::Fail(1, EINVAL);
    EXPECT_TRUE(OS::MoveFileA(Host("Kits").c_str(), Host("Out\\Kits").c_str()));
  }
  EXPECT_EQ(Contents(Path("taken.wav")), "taken");
  EXPECT_TRUE(SameBytes(Contents(Path("Out/moved.wav")), source));
  EXPECT_FALSE(Exists(Path("source.wav")));
  EXPECT_EQ(Contents(Path("Out/Kits/kick.wav")), "kick");
}

}  // namespace
}  // namespace Kelvo
