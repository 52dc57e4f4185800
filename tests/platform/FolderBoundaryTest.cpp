// Links in a folder drive are followed only while they lead inside its folder, for every service
// (open, status, listing, changes, change of directory, free space), and nothing asked of the
// host lies outside it; a drive mounted with wide links follows them anywhere. Each service runs
// both with the kernel's confinement and with the walk that stands in where the kernel has none.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kelvo/FScan.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "platform/posix/FolderBoundary.h"
#include "support/DriveLetters.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"
#include "support/TempFolder.h"

namespace Kelvo {
namespace {

using KelvoTest::SyscallPatch;
using KelvoTest::TempDrive;

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A kernel without openat2, as the system-call table shows it.
int NoOpenat2(int, const char*, struct open_how*, size_t) {
  errno = ENOSYS;
  return -1;
}

bool KernelHasOpenat2() {
  struct open_how how {};
  how.flags = O_PATH | O_CLOEXEC;
  const int fd = Sys::RealCalls().openat2(AT_FDCWD, "/", &how, sizeof how);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// How links are held inside a drive's folder.
enum class Resolution { kKernel, kWalk };

const char* NameOf(Resolution resolution) {
  return resolution == Resolution::kKernel ? "Kernel" : "Walk";
}
void PrintTo(Resolution resolution, std::ostream* out) { *out << NameOf(resolution); }
std::string ResolutionName(const ::testing::TestParamInfo<Resolution>& info) {
  return NameOf(info.param);
}

std::string Contents(FILE* stream) {
  std::string text;
  char buffer[64];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, stream)) > 0;) text.append(buffer, n);
  fclose(stream);
  return text;
}

// The drive's folder holds in.txt, sub/file.txt and links of every kind; a folder beside it
// (outside the drive) holds secret.txt and dir/inner.txt.
class FolderBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(outside.empty());
    std::ofstream(outside + "/secret.txt") << "secret";
    ASSERT_EQ(mkdir((outside + "/dir").c_str(), 0755), 0);
    std::ofstream(outside + "/dir/inner.txt") << "inner";
    drive.WriteFile("in.txt", "in");
    drive.WriteFile("sub/file.txt", "file");
    const std::string out = "../" + BaseName(outside);
    const std::string self = "../" + BaseName(drive.Folder());
    const std::pair<const char*, std::string> links[] = {
        {"rel-in", "sub/file.txt"},
        {"abs-in", drive.Path("sub/file.txt")},
        {"dotdot-in", "sub/../in.txt"},
        {"around-in", self + "/in.txt"},  // out of the folder by name only, and back
        {"sub/up", "../in.txt"},
        {"chain-in", "rel-in"},
        {"dir-in", "sub"},
        {"new-in", "made.txt"},
        {"rel-out", out + "/secret.txt"},
        {"abs-out", outside + "/secret.txt"},
        {"deep-out", "sub/../" + out + "/secret.txt"},
        {"sub/escape", "../../" + BaseName(outside) + "/secret.txt"},
        {"chain-out", "abs-out"},
        {"dir-out", outside + "/dir"},
        {"new-out", outside + "/made.txt"},
        {"loop", "loop"},
    };
    for (const auto& [name, target] : links) {
      ASSERT_EQ(symlink(target.c_str(), drive.Path(name).c_str()), 0) << name;
    }
  }
  void TearDown() override { KelvoTest::RemoveTree(outside); }

  // With kWalk every openat2 answers ENOSYS, so every service takes the walk.
  void Resolve(Resolution resolution) {
    if (resolution == Resolution::kWalk) {
      noOpenat2 = std::make_unique<SyscallPatch<&Sys::Table::openat2>>(&NoOpenat2);
    } else if (!KernelHasOpenat2()) {
      GTEST_SKIP() << "this kernel has no openat2";
    }
  }

  std::string Host(const std::string& rest) const { return drive.Host(rest); }

  TempDrive drive;
  std::string outside = KelvoTest::MakeTempFolder("kelvo-outside");
  std::unique_ptr<SyscallPatch<&Sys::Table::openat2>> noOpenat2;
};

class FolderBoundaryEachWay : public FolderBoundary,
                              public ::testing::WithParamInterface<Resolution> {
 protected:
  void SetUp() override {
    FolderBoundary::SetUp();
    if (!HasFatalFailure()) Resolve(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Both, FolderBoundaryEachWay,
                         ::testing::Values(Resolution::kKernel, Resolution::kWalk), ResolutionName);

TEST_P(FolderBoundaryEachWay, FilesOpenStatAndAnswerOnlyThroughLinksThatStayInside) {
  struct Case {
    const char* name;
    const char* contents;  // null: refused
    int error;
  } cases[] = {
      {"rel-in", "file", 0},
      {"abs-in", "file", 0},
      {"dotdot-in", "in", 0},
      {"around-in", "in", 0},
      {"sub\\up", "in", 0},
      {"chain-in", "file", 0},
      {"dir-in\\file.txt", "file", 0},
      {"rel-out", nullptr, EACCES},
      {"abs-out", nullptr, EACCES},
      {"deep-out", nullptr, EACCES},
      {"sub\\escape", nullptr, EACCES},
      {"chain-out", nullptr, EACCES},
      {"dir-out\\inner.txt", nullptr, EACCES},
      {"loop", nullptr, ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = Host(c.name);
    FILE* stream = OS::FOpen(text.c_str(), "rb");
    OS::Stat64 status;
    if (c.contents != nullptr) {
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(Contents(stream), c.contents);
      ASSERT_EQ(OS::Stat(text.c_str(), &status), 0);
      EXPECT_EQ(status.size, int64_t(std::string(c.contents).size()));
      EXPECT_EQ(OS::Access(text.c_str(), 4), 0);
    } else {
      EXPECT_EQ(stream, nullptr);
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(OS::Stat(text.c_str(), &status), -1);
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(OS::Access(text.c_str(), 0), -1);
      for (const char* mode : {"wb", "ab", "r+b"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OS::FOpen(text.c_str(), mode), nullptr);
      }
    }
  }
  std::ifstream secret(outside + "/secret.txt");
  std::stringstream kept;
  kept << secret.rdbuf();
  EXPECT_EQ(kept.str(), "secret");  // never opened for writing, never emptied
}

TEST_P(FolderBoundaryEachWay, ALinkToANewFileMakesItOnlyInside) {
  FILE* made = OS::FOpen(Host("new-in").c_str(), "wb");
  ASSERT_NE(made, nullptr);
  fclose(made);
  EXPECT_TRUE(drive.Exists("made.txt"));
  // An exclusive make too, once.
  ASSERT_EQ(unlink(drive.Path("made.txt").c_str()), 0);
  made = OS::FOpen(Host("new-in").c_str(), "wx");
  ASSERT_NE(made, nullptr);
  fclose(made);
  EXPECT_TRUE(drive.Exists("made.txt"));
  EXPECT_EQ(OS::FOpen(Host("new-in").c_str(), "wx"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(OS::FOpen(Host("new-out").c_str(), "wb"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_NE(access((outside + "/made.txt").c_str(), F_OK), 0);
}

// Copies and new files land where the links on the way lead, also through an absolute link
// that leads back inside (which the kernel's confinement leaves to the walk); a link as the
// source of a copy is refused, as the copy takes regular files only.
TEST_P(FolderBoundaryEachWay, CopiesLandWhereInsideLinksLead) {
  ASSERT_EQ(symlink(drive.Path("sub").c_str(), drive.Path("abs-dir").c_str()), 0);
  struct Case {
    const char* source;
    const char* destination;
    const char* landed;  // null: refused
    int error;
  } cases[] = {
      {"in.txt", "dir-in\\c1.txt", "sub/c1.txt", 0},
      {"in.txt", "abs-dir\\c2.txt", "sub/c2.txt", 0},
      {"dir-in\\file.txt", "c3.txt", "c3.txt", 0},
      {"abs-dir\\file.txt", "sub\\up\\..\\c4.txt", "sub/c4.txt", 0},
      {"rel-in", "c5.txt", nullptr, ELOOP},
      {"in.txt", "abs-out", nullptr, EEXIST},  // the link itself stands there
      {"in.txt", "dir-in\\", nullptr, EISDIR},
      {"in.txt", "", nullptr, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.destination);
    const bool copied = OS::CopyFileA(Host(c.source).c_str(), Host(c.destination).c_str(), true);
    if (c.landed == nullptr) {
      EXPECT_FALSE(copied);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_TRUE(copied);
    std::ifstream landed(drive.Path(c.landed));
    std::stringstream contents;
    contents << landed.rdbuf();
    EXPECT_EQ(contents.str(), std::string(c.source) == "in.txt" ? "in" : "file");
  }
  FILE* made = OS::FOpen(Host("abs-dir\\w.txt").c_str(), "wb");
  ASSERT_NE(made, nullptr);
  fclose(made);
  EXPECT_TRUE(drive.Exists("sub/w.txt"));
}

// Folders made and entries removed through the links on the way land inside; a last link is
// acted on as a link unless the text ends with a separator, and a drive's own folder is never
// made, removed or deleted.
TEST_P(FolderBoundaryEachWay, EntriesChangeWhereInsideLinksLead) {
  struct Case {
    const char* what;
    std::function<bool()> change;
    int error;         // 0: done
    const char* gone;  // what no longer exists once done; null: nothing
    const char* made;  // what exists once done; null: nothing
  } cases[] = {
      {"make through a link", [&] { return OS::CreateDirectoryA(Host("dir-in\\made\\").c_str()); },
       0, nullptr, "sub/made"},
      {"make it again", [&] { return OS::CreateDirectoryA(Host("dir-in\\made").c_str()); }, EEXIST,
       nullptr, "sub/made"},
      {"remove through a link",
       [&] { return OS::RemoveDirectoryA(Host("dir-in\\made\\").c_str()); }, 0, "sub/made",
       nullptr},
      {"remove a link to a folder", [&] { return OS::RemoveDirectoryA(Host("dir-in").c_str()); },
       ENOTDIR, nullptr, "sub"},
      {"delete through a link", [&] { return OS::DeleteFileA(Host("dir-in\\up").c_str()); }, 0,
       "sub/up", "in.txt"},
      {"delete a link to a folder named as one",
       [&] { return OS::DeleteFileA(Host("dir-in\\").c_str()); }, EISDIR, nullptr, "dir-in"},
      {"delete a link", [&] { return OS::DeleteFileA(Host("chain-in").c_str()); }, 0, "chain-in",
       "rel-in"},
      {"make the drive's folder", [&] { return OS::CreateDirectoryA(Host("").c_str()); }, EEXIST,
       nullptr, nullptr},
      {"remove the drive's folder", [&] { return OS::RemoveDirectoryA(Host("").c_str()); }, EBUSY,
       nullptr, nullptr},
      {"delete the drive's folder", [&] { return OS::DeleteFileA(Host("").c_str()); }, EISDIR,
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool done = c.change();
    EXPECT_EQ(done, c.error == 0);
    if (!done) {
      EXPECT_EQ(errno, c.error);
    }
    if (c.gone != nullptr) {
      EXPECT_FALSE(drive.Exists(c.gone));
    }
    if (c.made != nullptr) {
      EXPECT_TRUE(drive.Exists(c.made));
    }
  }
  struct stat status;
  EXPECT_EQ(lstat(drive.Path("rel-in").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_TRUE(drive.Exists("sub/file.txt"));
}

// The walk's own questions: the status of a place named by its whole path, and link targets.
int g_walkSteps = 0;
int CountWalkStatus(int dirfd, const char* path, struct stat* out, int flags) {
  if (dirfd == AT_FDCWD) ++g_walkSteps;
  return Sys::RealCalls().fstatat(dirfd, path, out, flags);
}
ssize_t CountWalkLink(const char* path, char* buffer, size_t size) {
  ++g_walkSteps;
  return Sys::RealCalls().readlink(path, buffer, size);
}

// Where the kernel confines, places without links on the way are reached as named: the walk,
// which asks the host about each folder of the path, is not taken.
TEST_F(FolderBoundary, PlacesWithoutLinksNeedNoWalk) {
  if (!KernelHasOpenat2()) GTEST_SKIP() << "this kernel has no openat2";
  drive.WriteFile("sub/deep/er/kick.wav", "kick");
  g_walkSteps = 0;
  {
    SyscallPatch<&Sys::Table::fstatat> status(&CountWalkStatus);
    SyscallPatch<&Sys::Table::readlink> link(&CountWalkLink);
    FILE* stream = OS::FOpen(Host("sub\\deep\\er\\kick.wav").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Contents(stream), "kick");
    EXPECT_TRUE(OS::CopyFileA(Host("sub\\deep\\er\\kick.wav").c_str(),
                              Host("sub\\deep\\copy.wav").c_str(), true));
    EXPECT_TRUE(OS::CreateDirectoryA(Host("sub\\deep\\made\\").c_str()));
    EXPECT_TRUE(OS::RemoveDirectoryA(Host("sub\\deep\\made").c_str()));
    EXPECT_TRUE(OS::DeleteFileA(Host("sub\\deep\\copy.wav").c_str()));
    EXPECT_NE(OS::GetFileAttributesA(Host("sub\\deep\\er\\kick.wav").c_str()),
              OS::kInvalidFileAttributes);
    FStat record;
    const long listing = OS::FindFirst64(Host("sub\\deep\\er\\*").c_str(), &record);
    EXPECT_NE(listing, -1);
    if (listing != -1) OS::FindClose(listing);
  }
  EXPECT_EQ(g_walkSteps, 0);
}

// Past a link, the rest of the path is settled at once where it holds no other link: the walk's
// steps do not grow with the folders below the link.
TEST_F(FolderBoundary, PastALinkTheWalkTakesNoStepPerFolder) {
  if (!KernelHasOpenat2()) GTEST_SKIP() << "this kernel has no openat2";
  drive.WriteFile("sub/deep/er/still/kick.wav", "kick");
  SyscallPatch<&Sys::Table::fstatat> status(&CountWalkStatus);
  SyscallPatch<&Sys::Table::readlink> link(&CountWalkLink);
  std::vector<int> steps;
  for (const char* path : {"dir-in\\deep", "dir-in\\deep\\er\\still\\kick.wav"}) {
    g_walkSteps = 0;
    EXPECT_NE(OS::GetFileAttributesA(Host(path).c_str()), OS::kInvalidFileAttributes) << path;
    steps.push_back(g_walkSteps);
  }
  EXPECT_GT(steps[0], 0);  // the link itself is the walk's to follow
  EXPECT_EQ(steps[1], steps[0]);
}

TEST_P(FolderBoundaryEachWay, FoldersListChangeToAndAnswerSpaceOnlyInside) {
  FStat record;
  const long inside = OS::FindFirst64(Host("dir-in\\*").c_str(), &record);
  ASSERT_NE(inside, -1);
  std::vector<std::string> names;
  do names.push_back(record.name);
  while (OS::FindNext64(inside, &record) == 0);
  OS::FindClose(inside);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "escape", "file.txt", "up"}));
  EXPECT_EQ(OS::FindFirst64(Host("dir-out\\*").c_str(), &record), -1);
  EXPECT_EQ(errno, EACCES);

  uint64_t space = 0;
  EXPECT_TRUE(OS::GetDiskFreeSpaceExA(Host("dir-in\\").c_str(), &space));
  EXPECT_FALSE(OS::GetDiskFreeSpaceExA(Host("dir-out\\").c_str(), &space));

  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  EXPECT_EQ(OS::ChDir(Host("dir-out").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(OS::ChDir(Host("dir-in").c_str()), 0);
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  EXPECT_EQ(std::string(here), drive.Path("sub"));
  ASSERT_EQ(chdir(saved), 0);
}

// The root's listing shows every link with its own status, none of them as a folder, and a
// scan descends through none.
TEST_P(FolderBoundaryEachWay, ListingsShowLinksThemselves) {
  FStat record;
  const long handle = OS::FindFirst64(Host("*").c_str(), &record);
  ASSERT_NE(handle, -1);
  std::vector<std::string> links;
  do {
    struct stat status;
    if (lstat(drive.Path(record.name).c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      links.push_back(record.name);
      EXPECT_EQ(record.attrib & kAttribFolder, 0u) << record.name;
    }
  } while (OS::FindNext64(handle, &record) == 0);
  OS::FindClose(handle);
  EXPECT_EQ(links.size(), 14u);  // all but the two in sub/

  FString root(Host("").c_str());
  FScan scan(root, nullptr, 7, "*");
  std::vector<std::string> walked;
  while (FStat* entry = scan.Next()) walked.push_back(entry->name);
  EXPECT_NE(std::find(walked.begin(), walked.end(), "sub/file.txt"), walked.end());
  EXPECT_NE(std::find(walked.begin(), walked.end(), "dir-out"), walked.end());
  for (const std::string& name : walked) {
    EXPECT_NE(name.rfind("dir-in/", 0), 0u) << name;
    EXPECT_NE(name.rfind("dir-out/", 0), 0u) << name;
  }
}

TEST_P(FolderBoundaryEachWay, AWideLinksDriveFollowsLinksAnywhere) {
  const char letter = KelvoTest::FreeLetter();
  ASSERT_NE(letter, '\0');
  ASSERT_TRUE(
      Host::MountFolder(letter, drive.Folder().c_str(), DRIVE_FIXED, "", Host::kMountWideLinks));
  const std::string root = std::string(1, letter) + ":\\";
  FILE* secret = OS::FOpen((root + "abs-out").c_str(), "rb");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(Contents(secret), "secret");
  FILE* inner = OS::FOpen((root + "dir-out\\inner.txt").c_str(), "rb");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Contents(inner), "inner");
  EXPECT_EQ(OS::FOpen((root + "loop").c_str(), "rb"), nullptr);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(Host::Unmount(letter));

  EXPECT_FALSE(Host::MountFolder(letter, drive.Folder().c_str(), DRIVE_FIXED, "", 0x2));
  EXPECT_STREQ(Host::LastError(), "unknown mount options 0x2");
  Host::DispatchDeviceChanges();
}

// The services that change files reach nothing through a link that leads out: what lies
// outside stays as it was, and a link itself is deleted as a link.
TEST_P(FolderBoundaryEachWay, ChangesReachNothingOutside) {
  const std::string inner = outside + "/dir/inner.txt";
  struct Case {
    const char* what;
    std::function<bool()> change;
  } cases[] = {
      {"delete through a link",
       [&] { return OS::DeleteFileA(Host("dir-out\\inner.txt").c_str()); }},
      {"make a folder through a link",
       [&] { return OS::CreateDirectoryA(Host("dir-out\\new").c_str()); }},
      {"move out through a link",
       [&] { return OS::MoveFileA(Host("in.txt").c_str(), Host("dir-out\\moved.txt").c_str()); }},
      {"move in from outside",
       [&] { return OS::MoveFileA(Host("dir-out\\inner.txt").c_str(), Host("got.txt").c_str()); }},
      {"copy out through a link",
       [&] {
         return OS::CopyFileA(Host("in.txt").c_str(), Host("dir-out\\c.txt").c_str(), false);
       }},
      {"copy from outside",
       [&] { return OS::CopyFileA(Host("abs-out").c_str(), Host("c.txt").c_str(), false); }},
      {"mark read-only through a link",
       [&] { return OS::SetFileAttributesA(Host("dir-out\\inner.txt").c_str(), kAttribReadOnly); }},
      {"move onto the drive's root",
       [&] { return OS::MoveFileA(Host("in.txt").c_str(), Host("").c_str()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.change());
  }
  struct stat status;
  ASSERT_EQ(stat(inner.c_str(), &status), 0);
  EXPECT_NE(status.st_mode & S_IWUSR, 0u);
  EXPECT_NE(access((outside + "/dir/new").c_str(), F_OK), 0);
  EXPECT_NE(access((outside + "/dir/moved.txt").c_str(), F_OK), 0);
  EXPECT_NE(access((outside + "/dir/c.txt").c_str(), F_OK), 0);
  EXPECT_FALSE(drive.Exists("got.txt"));
  EXPECT_FALSE(drive.Exists("c.txt"));
  EXPECT_TRUE(drive.Exists("in.txt"));

  // The whole tree deleted: links go as links, what they lead to stays.
  EXPECT_TRUE(FString(Host("sub\\").c_str()).Delete(true));
  EXPECT_TRUE(OS::DeleteFileA(Host("dir-out").c_str()));
  EXPECT_TRUE(OS::DeleteFileA(Host("abs-out").c_str()));
  EXPECT_EQ(access(inner.c_str(), F_OK), 0);
  EXPECT_EQ(access((outside + "/secret.txt").c_str(), F_OK), 0);
}

// Where a call acts on an entry itself, its last link is kept as named, and only the links
// on the way to it are resolved.
TEST_F(FolderBoundary, KeptLastLinksAreNamedAsGiven) {
  const std::string root = drive.Folder();
  struct Case {
    std::string path;
    Platform::LastLink last;
    std::string expected;  // empty: refused with EACCES
  } cases[] = {
      {root + "/abs-out", Platform::LastLink::kKeep, root + "/abs-out"},
      {root + "/abs-out", Platform::LastLink::kFollow, ""},
      {root + "/abs-out/", Platform::LastLink::kKeep, ""},  // the host would follow it
      {root + "/dir-in/x", Platform::LastLink::kKeep, root + "/sub/x"},
      {root + "/dir-in/", Platform::LastLink::kKeep, root + "/dir-in/"},
      {root + "/dir-out/x", Platform::LastLink::kKeep, ""},
      {root + "/chain-in", Platform::LastLink::kFollow, root + "/sub/file.txt"},
      {root + "/sub/up", Platform::LastLink::kFollow, root + "/in.txt"},
      {root + "/missing", Platform::LastLink::kFollow, root + "/missing"},
      {root, Platform::LastLink::kFollow, root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string out = "untouched";
    const bool resolved = Platform::ResolveInsideFolder(root, c.path, c.last, &out);
    if (c.expected.empty()) {
      EXPECT_FALSE(resolved);
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(out, "untouched");
    } else {
      EXPECT_TRUE(resolved);
      EXPECT_EQ(out, c.expected);
    }
  }
  std::string out;
  ASSERT_TRUE(Platform::ResolveInsideFolder(root, root + "/dir-in/new/deeper/",
                                            Platform::LastLink::kFollow, &out));
  EXPECT_EQ(out, root + "/sub/new/deeper/");  // what does not exist yet stays as named
  ASSERT_EQ(symlink("gone/../../x", drive.Path("climb").c_str()), 0);
  EXPECT_FALSE(
      Platform::ResolveInsideFolder(root, root + "/climb", Platform::LastLink::kFollow, &out));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(
      Platform::ResolveInsideFolder(root, root + "/in.txt/x", Platform::LastLink::kFollow, &out));
  EXPECT_EQ(errno, ENOTDIR);
}

// Every path the services hand the host while refusing links that lead out.
std::vector<std::string>& Asked() {
  static std::vector<std::string> asked;
  return asked;
}
// A path relative to an open folder is recorded as the folder's own path followed by it.
void RecordAt(int dirfd, const char* path) {
  if (dirfd == AT_FDCWD || path[0] == '/') return Asked().push_back(path);
  char folder[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(dirfd);
  const ssize_t length = ::readlink(self.c_str(), folder, sizeof folder - 1);
  ASSERT_GT(length, 0) << self;
  Asked().push_back(std::string(folder, size_t(length)) + (path[0] != '\0' ? "/" : "") + path);
}
int RecordFstatat(int dirfd, const char* path, struct stat* out, int flags) {
  RecordAt(dirfd, path);
  return Sys::RealCalls().fstatat(dirfd, path, out, flags);
}
int RecordStatx(int dirfd, const char* path, int flags, unsigned mask, struct statx* out) {
  RecordAt(dirfd, path);
  return Sys::RealCalls().statx(dirfd, path, flags, mask, out);
}
int RecordOpenat(int dirfd, const char* path, int flags, mode_t mode) {
  RecordAt(dirfd, path);
  return Sys::RealCalls().openat(dirfd, path, flags, mode);
}
int RecordUnlinkat(int dirfd, const char* path, int flags) {
  RecordAt(dirfd, path);
  return Sys::RealCalls().unlinkat(dirfd, path, flags);
}
int RecordMkdirat(int dirfd, const char* path, mode_t mode) {
  RecordAt(dirfd, path);
  return Sys::RealCalls().mkdirat(dirfd, path, mode);
}
// Recorded whichever way the services resolve: the walk's patch answers behind it.
int (*g_openat2)(int, const char*, struct open_how*, size_t) = nullptr;
int RecordOpenat2(int dirfd, const char* path, struct open_how* how, size_t size) {
  RecordAt(dirfd, path);
  return g_openat2(dirfd, path, how, size);
}
int RecordOpen(const char* path, int flags, mode_t mode) {
  Asked().push_back(path);
  return Sys::RealCalls().open(path, flags, mode);
}
DIR* RecordOpendir(const char* path) {
  Asked().push_back(path);
  return Sys::RealCalls().opendir(path);
}
ssize_t RecordReadlink(const char* path, char* buffer, size_t size) {
  Asked().push_back(path);
  return Sys::RealCalls().readlink(path, buffer, size);
}
int RecordAccess(const char* path, int mode) {
  Asked().push_back(path);
  return Sys::RealCalls().access(path, mode);
}
int RecordChdir(const char* path) {
  Asked().push_back(path);
  return Sys::RealCalls().chdir(path);
}
int RecordStatvfs(const char* path, struct statvfs* out) {
  Asked().push_back(path);
  return Sys::RealCalls().statvfs(path, out);
}

TEST_P(FolderBoundaryEachWay, NothingAskedOfTheHostLiesOutside) {
  Asked().clear();
  {
    SyscallPatch<&Sys::Table::fstatat> fstatat(&RecordFstatat);
    SyscallPatch<&Sys::Table::statx> statx(&RecordStatx);
    SyscallPatch<&Sys::Table::open> open(&RecordOpen);
    SyscallPatch<&Sys::Table::opendir> opendir(&RecordOpendir);
    SyscallPatch<&Sys::Table::readlink> readlink(&RecordReadlink);
    SyscallPatch<&Sys::Table::access> access(&RecordAccess);
    SyscallPatch<&Sys::Table::chdir> chdir(&RecordChdir);
    SyscallPatch<&Sys::Table::statvfs> statvfs(&RecordStatvfs);
    SyscallPatch<&Sys::Table::openat> openat(&RecordOpenat);
    SyscallPatch<&Sys::Table::unlinkat> unlinkat(&RecordUnlinkat);
    SyscallPatch<&Sys::Table::mkdirat> mkdirat(&RecordMkdirat);
    g_openat2 = Sys::Calls().openat2;
    Sys::Calls().openat2 = &RecordOpenat2;
    for (const char* name : {"rel-out", "abs-out", "deep-out", "sub\\escape", "chain-out",
                             "dir-out\\inner.txt", "new-out", "around-in"}) {
      const std::string text = Host(name);
      for (const char* mode : {"rb", "wb"}) {
        if (FILE* stream = OS::FOpen(text.c_str(), mode)) fclose(stream);
      }
      OS::Stat64 status;
      OS::Stat(text.c_str(), &status);
      OS::Access(text.c_str(), 0);
    }
    OS::DeleteFileA(Host("dir-out\\inner.txt").c_str());
    OS::CreateDirectoryA(Host("dir-out\\new").c_str());
    OS::MoveFileA(Host("in.txt").c_str(), Host("dir-out\\moved.txt").c_str());
    OS::MoveFileA(Host("in.txt").c_str(), Host("").c_str());
    OS::CopyFileA(Host("abs-out").c_str(), Host("c.txt").c_str(), false);
    OS::SetFileAttributesA(Host("dir-out\\inner.txt").c_str(), kAttribReadOnly);
    FStat record;
    EXPECT_EQ(OS::FindFirst64(Host("dir-out\\*").c_str(), &record), -1);
    EXPECT_EQ(OS::ChDir(Host("dir-out").c_str()), -1);
    uint64_t space;
    EXPECT_FALSE(OS::GetDiskFreeSpaceExA(Host("dir-out\\").c_str(), &space));
    Sys::Calls().openat2 = g_openat2;
  }
  const std::string root = drive.Folder();
  ASSERT_FALSE(Asked().empty());
  for (const std::string& path : Asked()) {
    EXPECT_TRUE(path == root || path.compare(0, root.size() + 1, root + "/") == 0) << path;
  }
}

}  // namespace
}  // namespace Kelvo
