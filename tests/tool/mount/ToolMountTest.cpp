// kelvo mount through the kernel: built discs mounted in the test's folder, listed, read,
// written to, read by two processes at once, damaged and given hostile names. Every mount is
// taken down by the fixture, also when a check fails.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// This macro tells fuse.h which level of the libfuse API to declare, so it has to be defined
// before that header is included.
#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <signal.h>
#include <sys/statvfs.h>

#include "mount/MountFs.h"
#include "mount/MountTable.h"
#include "support/DiscImages.h"
#include "tool/DamagedDiscs.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

// Whether `folder` (absolute) is a mount point, as the kernel's table says.
bool IsMountPoint(const std::string& folder) {
  // The comparison is by text, so `folder` must be spelled as the kernel has it, without a slash
  // at its end. Reading the table never touches the folder itself, so this also answers for a
  // mount whose process is dead.
  std::ifstream table("/proc/self/mountinfo");
  std::string id, parent, device, root, point;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    // The fifth field of a mountinfo line is the mount point. What follows it on the line is not
    // needed and is dropped with `fields`.
    fields >> id >> parent >> device >> root >> point;
    if (point == folder) return true;
  }
  return false;
}

// The bytes of `path` read with read(2) in pieces of `piece`; `error` gets the errno of the
// read that failed, 0 when the file was read to its end.
std::string ReadAll(const std::string& path, size_t piece, int* error) {
  *error = 0;
  // Bytes that arrived before a failing read are kept and returned, so a caller can check both how
  // far the file could be read and how it failed.
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = errno;
    return bytes;
  }
  // `piece` must be above 0: a read into an empty buffer returns 0, which the loop takes for the
  // end of the file.
  std::vector<char> buffer(piece);
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    // errno is taken before close(), which may change it. The end of the file (0) and a failure
    // (-1) both leave the loop through the next line, so the descriptor is closed either way.
    if (n < 0) *error = errno;
    if (n <= 0) break;
    bytes.append(buffer.data(), size_t(n));
  }
  close(fd);
  return bytes;
}

// The errno with which listing the folder `path` fails, 0 when it lists to its end.
int ListingError(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  // A folder that cannot even be opened counts as a failed listing too, so callers need not know
  // at which of the two steps the error shows up.
  if (dir == nullptr) return errno;
  int error = 0;
  for (;;) {
    // readdir() returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing errno before each call is what tells the two apart.
    errno = 0;
    if (readdir(dir) != nullptr) continue;
    // Saved before closedir(), which may set errno itself.
    error = errno;
    break;
  }
  closedir(dir);
  return error;
}

// Fixture for cases that need a real mount. SetUp skips the case where the machine cannot mount,
// Mount and Track note absolute paths in m_mounted, and the destructor takes down whatever of
// those is still mounted.
class ToolMount : public ToolTest {
 protected:
  // GTEST_SKIP returns from SetUp and the body of the case is then not run, so a case may rely on
  // root, /dev/fuse and fusermount3 being there.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting through FUSE needs root here";
    if (access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "/dev/fuse is not usable";
    // The cases take their mounts down with it.
    if (std::system("command -v fusermount3 >/dev/null") != 0) {
      GTEST_SKIP() << "fusermount3 is not installed (fuse3)";
    }
  }

  // A failed ASSERT only returns from the case, so this still runs. It also runs before the
  // destructor of ToolTest, so the mounts are gone before the base class tears anything down.
  ~ToolMount() override {
    for (const std::string& folder : m_mounted) {
      // Many cases unmount by themselves, and a folder can stand in the list several times. Asking
      // the kernel each time makes both harmless.
      if (!IsMountPoint(folder)) continue;
      // The helper first; a lazy detach when it cannot, so the folder can be removed.
      if (std::system(("fusermount3 -u '" + folder + "' 2>/dev/null").c_str()) != 0) {
        // MNT_DETACH takes the mount out of the tree at once even when it is busy; the kernel
        // finishes it when its last user is gone.
        umount2(folder.c_str(), MNT_DETACH);
      }
    }
  }

  // Mounts `source` on the new folder `folder` with the global options `global`; the mount's
  // error stream is `*err` when asked for.
  void Mount(const std::vector<std::string>& global, const std::string& source,
             const std::string& folder, std::string* err = nullptr) {
    // Writing a file and removing it again leaves an empty folder behind. It has to be empty,
    // because kelvo mount refuses a folder with entries unless it gets -o nonempty.
    Write(folder + "/.keep", "");
    Remove(folder + "/.keep");
    // Global options stand before the command word, for example: --ignore-partitions mount
    // demo.img mnt.
    std::vector<std::string> args = global;
    args.insert(args.end(), {"mount", source, folder});
    // Noted before the tool runs, so a mount that was made is taken down even if one of the checks
    // below fails.
    m_mounted.push_back(Path(folder));
    const ToolResult result = Run(args);
    // An ASSERT in this helper returns from Mount only; the case that called it goes on with its
    // next line.
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(IsMountPoint(Path(folder)));
    if (err != nullptr) *err = result.err;
  }

  // Takes `folder` (absolute) down with the fixture, whatever is mounted there.
  void Track(const std::string& folder) { m_mounted.push_back(folder); }

 private:
  // Absolute paths in the order they were noted, possibly repeated and possibly no longer mounted.
  std::vector<std::string> m_mounted;
};

// Compares the mount with three things: the names from ls, the bytes from extract, and the tree
// the demo disc was built from. The last one catches an error that mount and extract share.
TEST_F(ToolMount, ListingAndBytesAreWhatLsAndExtractGive) {
  MakeDemoImage("demo.cue");
  Mount({}, "demo.cue", "mnt");
  // What find shows (each folder with "/") is what kelvo ls -r lists.
  std::vector<std::string> found;
  for (const auto& entry : Tree("mnt")) found.push_back(entry.first);
  EXPECT_EQ(found, Lines(Run({"ls", "-r", "demo.cue"}).out));
  // And every file holds what kelvo extract writes.
  ASSERT_EQ(Run({"extract", "-q", "demo.cue", "out"}).status, 0);
  // Compared inside EXPECT_TRUE, so a mismatch reports false instead of printing the contents of
  // every file.
  EXPECT_TRUE(Tree("mnt") == Tree("out"));
  EXPECT_TRUE(Tree("mnt") == DemoDiscTree());

  struct stat status;
  ASSERT_EQ(stat(Path("mnt/A/KIT 1/KICK.S").c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 30000);
  // Readable by everyone, with no write or execute bit for anyone, root included.
  EXPECT_EQ(status.st_mode & 0777, 0444u);
  EXPECT_TRUE(S_ISREG(status.st_mode));

  EXPECT_EQ(Run({"umount", "mnt"}).status, 0);
  EXPECT_FALSE(IsMountPoint(Path("mnt")));
}

// Three ways to name a source: a drive letter bound to an image with --cd, a partition below a
// drive, and a path that goes on inside the image file. Whatever is named becomes the root of the
// mount.
TEST_F(ToolMount, SourcesNameADriveAPartitionOrAVolume) {
  MakeDemoImage("demo.img");
  Mount({"--cd", "E=demo.img"}, "E:", "drive");
  EXPECT_TRUE(Tree("drive") == DemoDiscTree());
  Mount({"--cd", "E=demo.img"}, "/DRUX_E/B/", "partition");
  // The partition is the root here, so the paths start at PIANO/ and not at B/PIANO/.
  EXPECT_TRUE(Tree("partition") ==
              (TreeSnapshot{{"PIANO/", ""},
                            {"PIANO/C3.S", DemoDiscTree()["B/PIANO/C3.S"]},
                            {"PIANO/PIANO.P", DemoDiscTree()["B/PIANO/PIANO.P"]}}));
  Mount({}, "demo.img/A/KIT 2", "volume");
  // With a volume as the root its files lie at the top. HAT.S is an empty file; in a snapshot only
  // the slash at the end tells a folder from one.
  EXPECT_EQ(Tree("volume"), (TreeSnapshot{{"HAT.S", ""}}));
  // fusermount3 takes a kelvo mount down as well.
  EXPECT_EQ(std::system(("fusermount3 -u '" + Path("volume") + "'").c_str()), 0);
  EXPECT_FALSE(IsMountPoint(Path("volume")));
}

// `tree` with the partition folders taken out: A/KIT 1/KICK.S becomes KIT 1/KICK.S.
TreeSnapshot WithoutPartitions(const TreeSnapshot& tree) {
  TreeSnapshot flat;
  for (const auto& entry : tree) {
    // For "A/" the slash is at 1 and 1 + 1 equals the size, so the partition itself is dropped.
    // "A/KIT 1/" becomes "KIT 1/". Two partitions with a volume of the same name would fall on one
    // key, so this suits only trees whose volume names differ.
    const size_t slash = entry.first.find('/');
    if (slash + 1 < entry.first.size()) flat[entry.first.substr(slash + 1)] = entry.second;
  }
  return flat;
}

TEST_F(ToolMount, IgnorePartitionsShowsEveryVolumeAtTheDiscRoot) {
  MakeDemoImage("demo.img");
  Mount({"--ignore-partitions"}, "demo.img", "mnt");
  EXPECT_EQ(Tree("mnt"), WithoutPartitions(DemoDiscTree()));
  // The root holds what the library's listing of all volumes names, without the partitions.
  std::vector<std::string> volumes;
  // Each line is cut after its first slash, which removes the partition and leaves the volume as
  // the root of the mount should show it.
  for (const std::string& line : Lines(Run({"--ignore-partitions", "ls", "demo.img"}).out)) {
    volumes.push_back(line.substr(line.find('/') + 1));
  }
  std::vector<std::string> root;
  for (const auto& entry : Tree("mnt")) {
    // True only for folders at the top: in "KIT 1/" the first slash is the last character, in "KIT
    // 1/KICK.S" it is not.
    if (entry.first.find('/') + 1 == entry.first.size()) root.push_back(entry.first);
  }
  // The vectors are compared in order, so the listing and the mount must agree on the sequence of
  // the volumes as well as on their names.
  EXPECT_EQ(root, volumes);
  // A partition keeps its own listing.
  Mount({"--ignore-partitions"}, "demo.img/B", "partition");
  // Below a single partition there is nothing to merge, so the option must not change what is
  // shown.
  EXPECT_EQ(Tree("partition"), Below(DemoDiscTree(), "B/"));
}

TEST_F(ToolMount, IgnorePartitionsNumbersASecondVolumeOfTheSameName) {
  // KIT in A, KIT twice in B: the library lists B's second one as KIT~2, so the root numbers
  // the three across the disc.
  KelvoDisc::Disc disc;
  // One inner list for each partition and one text for each volume. The text becomes the bytes of
  // KICK.S, so the contents show which volume ended up under which name.
  const std::vector<std::vector<const char*>> partitions = {{"first"}, {"second", "third"}};
  for (const auto& contents : partitions) {
    KelvoDisc::Partition partition;
    for (const char* text : contents) {
      const std::vector<uint8_t> bytes(text, text + std::strlen(text));
      // The last argument is the position of the volume within its partition: 0 in the first
      // partition, then 0 and 1 in the second.
      partition.volumes.push_back(KelvoDisc::Volume("KIT", {KelvoDisc::File("KICK", 'S', bytes)},
                                                    int(partition.volumes.size())));
    }
    disc.partitions.push_back(partition);
  }
  const auto image = WriteDisc(disc);
  std::string err;
  Mount({"--ignore-partitions"}, image->Path(), "mnt", &err);
  // Numbers follow the order of the disc and start at ~2. The third volume becomes KIT~3, not a
  // number added to the KIT~2 it has inside its own partition.
  EXPECT_EQ(Tree("mnt"), (TreeSnapshot{{"KIT/", ""},
                                       {"KIT/KICK.S", "first"},
                                       {"KIT~2/", ""},
                                       {"KIT~2/KICK.S", "second"},
                                       {"KIT~3/", ""},
                                       {"KIT~3/KICK.S", "third"}}));
  // A repeated name is renumbered, not left out, so there is nothing to report.
  EXPECT_EQ(err, "");
}

TEST_F(ToolMount, RepeatedNamesShowAsExtractWritesThem) {
  KelvoDisc::Partition a;
  const auto file = [](const char* name, uint8_t type, const std::string& text) {
    return KelvoDisc::File(name, type, std::vector<uint8_t>(text.begin(), text.end()));
  };
  // Names clash only when the type is the same too: the second KICK of type S becomes KICK~2.S,
  // while KICK of type P keeps its plain name. Numbering starts afresh in each volume, so k3 is
  // KICK.S again.
  a.volumes.push_back(KelvoDisc::Volume(
      "KIT", {file("KICK", 'S', "k1"), file("KICK", 'S', "k2"), file("KICK", 'P', "p1")}, 0));
  a.volumes.push_back(KelvoDisc::Volume("KIT", {file("KICK", 'S', "k3")}, 1));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(a);
  const auto image = WriteDisc(disc);
  std::string err;
  Mount({}, image->Path(), "mnt", &err);
  const TreeSnapshot expected = {
      {"A/", ""},
      {"A/KIT/", ""},
      {"A/KIT/KICK.S", "k1"},
      {"A/KIT/KICK~2.S", "k2"},
      {"A/KIT/KICK.P", "p1"},
      {"A/KIT~2/", ""},
      {"A/KIT~2/KICK.S", "k3"},
  };
  EXPECT_EQ(Tree("mnt"), expected);
  EXPECT_EQ(err, "");
  ASSERT_EQ(Run({"extract", "-q", image->Path(), "out"}).status, 0);
  // Held against the same expected tree as the mount, so the two commands cannot drift apart in
  // how they number.
  EXPECT_EQ(Tree("out"), expected);
}

TEST_F(ToolMount, SourcesThatAreNoSamplerFolderAreRefused) {
  MakeDemoImage("demo.img");
  Write("plain.txt", "text");
  // Each case has one thing wrong, and the message must name the path just as it was typed.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"mount", "demo.img/A/KIT 1/KICK.S", "mnt"},
       "kelvo: not a folder: demo.img/A/KIT 1/KICK.S\n"},
      {{"mount", "plain.txt", "mnt"},
       "kelvo: not a sampler disc, partition or volume: plain.txt\n"},
      {{"mount", "demo.img", "missing"}, "kelvo: no such folder: missing\n"},
      {{"mount", "nosuch.img", "mnt"}, "kelvo: no such file or folder: nosuch.img\n"},
      {{"mount", "nosuch.img/A", "mnt"}, "kelvo: no such file or folder: nosuch.img/A\n"},
      {{"mount", "demo.img/C", "mnt"}, "kelvo: no such partition: demo.img/C\n"},
  };
  // The file stays in mnt, so the folder is not empty, yet the expected errors speak of the
  // source. A wrong source is therefore told ahead of an unsuitable folder.
  Write("mnt/.keep", "");
  for (const auto& c : cases) {
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[1];
    EXPECT_EQ(result.err, c.error);
    EXPECT_FALSE(IsMountPoint(Path("mnt")));
  }
}

TEST_F(ToolMount, EveryKindOfWriteFailsReadOnly) {
  MakeDemoImage("demo.img");
  Mount({}, "demo.img", "mnt");
  const std::string file = Path("mnt/A/KIT 1/KICK.S");
  const std::string folder = Path("mnt/A/KIT 1");
  const std::string fresh = Path("mnt/A/KIT 1/NEW.S");
  // One entry for each call that would change a file, a folder or its attributes. The calls are
  // kept as functions so that each runs only when its turn comes in the loop.
  const struct {
    const char* what;
    std::function<int()> call;
  } writes[] = {
      {"open for writing", [&] { return open(file.c_str(), O_WRONLY); }},
      {"open for reading and writing", [&] { return open(file.c_str(), O_RDWR); }},
      {"open to truncate", [&] { return open(file.c_str(), O_RDONLY | O_TRUNC); }},
      {"create", [&] { return open(fresh.c_str(), O_WRONLY | O_CREAT, 0644); }},
      {"truncate", [&] { return truncate(file.c_str(), 0); }},
      {"mkdir", [&] { return mkdir((folder + "/SUB").c_str(), 0755); }},
      {"mknod", [&] { return mknod(fresh.c_str(), S_IFREG | 0644, 0); }},
      {"unlink", [&] { return unlink(file.c_str()); }},
      {"rmdir", [&] { return rmdir(Path("mnt/A/KIT 2").c_str()); }},
      {"rename", [&] { return rename(file.c_str(), fresh.c_str()); }},
      {"symlink", [&] { return symlink("KICK.S", fresh.c_str()); }},
      {"link", [&] { return link(file.c_str(), fresh.c_str()); }},
      {"chmod", [&] { return chmod(file.c_str(), 0644); }},
      {"chown", [&] { return chown(file.c_str(), 1, 1); }},
      {"utimes", [&] { return utimensat(AT_FDCWD, file.c_str(), nullptr, 0); }},
      {"setxattr", [&] { return setxattr(file.c_str(), "user.k", "v", 1, 0); }},
      {"removexattr", [&] { return removexattr(file.c_str(), "user.k"); }},
  };
  for (const auto& w : writes) {
    // Cleared so that an EROFS left by the call before cannot make this one pass.
    errno = 0;
    const int result = w.call();
    EXPECT_EQ(result, -1) << w.what;
    // The case runs as root, whom file modes do not stop, so the refusal has to come from the
    // mount being read-only.
    EXPECT_EQ(errno, EROFS) << w.what;
    if (result >= 0) close(result);
  }
  // After all the refused calls the names and the bytes must still be those of the disc.
  EXPECT_TRUE(Tree("mnt") == DemoDiscTree());
}

TEST_F(ToolMount, TwoProcessesReadTwoFilesAtOnceWithTheirOwnSeeks) {
  // Different lengths and different pattern arguments for the two files, so bytes delivered from
  // the wrong file or the wrong place do not match.
  KelvoDisc::Disc disc =
      OneVolumeDisc("KIT", {KelvoDisc::File("ONE", 'S', PatternBytes(300000, 1)),
                            KelvoDisc::File("TWO", 'S', PatternBytes(250001, 2))});
  const auto image = WriteDisc(disc, DiscForm::CueRaw);
  Mount({}, image->Path(), "mnt");
  const std::string names[2] = {"ONE.S", "TWO.S"};
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    ASSERT_GE(children[i], 0);
    // The parent goes straight on to start the second child and waits only after the loop; waiting
    // here would make the two read one after the other.
    if (children[i] != 0) continue;
    // Each child reads its file backwards in uneven pieces, many times over, while the other
    // does the same: every piece must hold the bytes of its place.
    const std::vector<uint8_t> expected = disc.partitions[0].volumes[0].files[size_t(i)].data;
    const int fd = open(Path("mnt/A/KIT/" + names[i]).c_str(), O_RDONLY);
    bool same = fd >= 0;
    std::vector<char> piece(7001);
    for (int round = 0; round < 20 && same; ++round) {
      // With 300000 bytes the first piece starts at 292999, and after 42 full pieces of 7001 the
      // last one holds the remaining 5958 bytes from offset 0. The uneven size keeps the pieces
      // off block borders.
      for (off_t end = off_t(expected.size()); end > 0 && same; end -= off_t(piece.size())) {
        const off_t at = end > off_t(piece.size()) ? end - off_t(piece.size()) : 0;
        const ssize_t n = pread(fd, piece.data(), size_t(end - at), at);
        // A short read counts as a failure. The length is compared first, so memcmp never gets the
        // -1 of a failed read as its size.
        same = n == end - at && std::memcmp(piece.data(), expected.data() + at, size_t(n)) == 0;
      }
      posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);  // the next round asks the mount again
    }
    // _exit leaves without running destructors. A normal return would run the fixture's destructor
    // in the child and take the mount away from the other processes.
    _exit(same ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was ended by a signal fails here as well, since only a normal exit with status
    // 0 passes.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(ToolMount, ADamagedChainReadsToItsBreakThenFails) {
  KelvoDisc::File broken("BROKEN", 'S', PatternBytes(30000, 3));
  // The chain of blocks leads out of the partition, while the file still claims its full 30000
  // bytes.
  broken.chain = KelvoDisc::Chain::OutsidePartition;
  KelvoDisc::File whole("WHOLE", 'S', PatternBytes(20000, 4));
  const auto image = WriteDisc(OneVolumeDisc("KIT", {broken, whole}));
  Mount({}, image->Path(), "mnt");
  // Pieces of 4096 reach the break after two full reads; 131072 asks for more than the whole file
  // at once. Both must hand over the 8192 good bytes before the error comes.
  for (const size_t piece : {size_t(4096), size_t(131072)}) {
    int error = 0;
    const std::string bytes = ReadAll(Path("mnt/A/KIT/BROKEN.S"), piece, &error);
    EXPECT_EQ(error, EIO) << piece;
    // The first block is all that lies before the break.
    EXPECT_EQ(bytes.size(), 8192u) << piece;
    EXPECT_TRUE(bytes == std::string(broken.data.begin(), broken.data.begin() + 8192)) << piece;
  }
  // The damage must stay with its own file: the neighbour in the same volume is read in full.
  EXPECT_TRUE(Contents("mnt/A/KIT/WHOLE.S") == std::string(whole.data.begin(), whole.data.end()));
}

TEST_F(ToolMount, HostileNamesLeaveNothingReachableOutsideTheMount) {
  KelvoDisc::Partition a;
  const std::vector<uint8_t> bytes = {1, 2, 3};
  // Each volume holds a file of its own name or content, so anything that surfaces in the wrong
  // place can be traced back to the volume it came from.
  a.volumes.push_back(KelvoDisc::Volume("GOOD", {KelvoDisc::File("KICK", 'S', bytes)}, 0));
  a.volumes.push_back(KelvoDisc::Volume("..", {KelvoDisc::File("UP", 'S', {4})}, 1));
  a.volumes.push_back(KelvoDisc::Volume(".", {KelvoDisc::File("HERE", 'S', {5})}, 2));
  a.volumes.push_back(KelvoDisc::Volume(KelvoDisc::Name(), {KelvoDisc::File("NONE", 'S', {6})}, 3));
  // A macro token in a name would make the path name another place.
  a.volumes.push_back(KelvoDisc::Volume("#M#", {KelvoDisc::File("AWAY", 'S', {7})}, 4));
  a.volumes.push_back(KelvoDisc::Volume("GOOD", {KelvoDisc::File("TWICE", 'S', {8})}, 5));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(a);
  const auto image = WriteDisc(disc);
  // What must stay out of reach: the macro M below points at this folder, so a path with #M#
  // resolved would lead to SECRET.S.
  Write("elsewhere/SECRET.S", "secret");
  std::string err;
  Mount({"--macro", "M=" + Path("elsewhere")}, image->Path(), "mnt", &err);
  // Only the two volumes named GOOD remain. The second is numbered as usual, although the volumes
  // between them were left out.
  EXPECT_EQ(Tree("mnt"), (TreeSnapshot{{"A/", ""},
                                       {"A/GOOD/", ""},
                                       {"A/GOOD/KICK.S", std::string(bytes.begin(), bytes.end())},
                                       {"A/GOOD~2/", ""},
                                       {"A/GOOD~2/TWICE.S", std::string(1, char(8))}}));
  // Told in the order of the disc's table, whose entries count from 0: the volume without a name
  // is entry 3.
  EXPECT_EQ(Lines(err), (std::vector<std::string>{
                            "kelvo: left out: /A/.. (no folder can have this name)",
                            "kelvo: left out: /A/. (no folder can have this name)",
                            "kelvo: left out: /A/ (table entry 3: a volume without a name)",
                            "kelvo: left out: /A/#M# (no folder can have this name)",
                        }));
  // With the partitions left out of the mount the same volumes are named.
  std::string flat;
  Mount({"--ignore-partitions"}, image->Path(), "flat", &flat);
  EXPECT_EQ(Lines(flat), (std::vector<std::string>{
                             "kelvo: left out: / (table entry 3: a volume without a name)",
                             "kelvo: left out: /.. (no folder can have this name)",
                             "kelvo: left out: /. (no folder can have this name)",
                         }));
  // The second GOOD takes a name of its own there too, as in the listing; with no macro M
  // set for this mount, #M# names only its own volume.
  EXPECT_EQ(Tree("flat"), (TreeSnapshot{{"#M#/", ""},
                                        {"#M#/AWAY.S", std::string(1, char(7))},
                                        {"GOOD/", ""},
                                        {"GOOD/KICK.S", std::string(bytes.begin(), bytes.end())},
                                        {"GOOD~2/", ""},
                                        {"GOOD~2/TWICE.S", std::string(1, char(8))}}));
  struct stat status;
  // A listing could hide a path that still opens, so these are asked for directly: the macro
  // folder, the secret behind it, and UP.S where a volume named .. could have put it.
  for (const char* name : {"mnt/A/#M#", "mnt/A/#M#/SECRET.S", "mnt/A/UP.S", "mnt/A/GOOD/UP.S"}) {
    EXPECT_NE(stat(Path(name).c_str(), &status), 0) << name;
    EXPECT_EQ(errno, ENOENT) << name;
  }
}

// The command line of process `pid`; empty when it cannot be read, as when the process has
// ended since the listing named it.
std::string CommandLineOf(const char* pid) {
  const int fd = open(("/proc/" + std::string(pid) + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  std::string args;
  char buffer[4096];
  // The arguments in cmdline each end with a zero byte. Appending by length keeps those bytes, and
  // MountProcessOf depends on them.
  for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) args.append(buffer, n);
  if (fd >= 0) close(fd);
  return args;
}

// The process serving the kelvo mount of the image `image` (absolute): the one whose command
// line names it and holds /dev/fuse open; -1 when there is none.
pid_t MountProcessOf(const std::string& image) {
  DIR* proc = opendir("/proc");
  pid_t found = -1;
  while (const struct dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
    // Entries of /proc that are not processes, such as "self", give 0 and are passed over, as is
    // the test's own process.
    const pid_t pid = pid_t(std::atoi(entry->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    const std::string args = CommandLineOf(entry->d_name);
    // The zero bytes bind the match to whole arguments: an image whose name merely begins like
    // this one does not match, and the image must directly follow "mount".
    if (args.find(std::string("mount") + '\0' + image + '\0') == std::string::npos) continue;
    const std::string fds = "/proc/" + std::string(entry->d_name) + "/fd";
    DIR* list = opendir(fds.c_str());
    while (const struct dirent* fd = list != nullptr ? readdir(list) : nullptr) {
      char target[64] = {};
      const std::string link = fds + "/" + fd->d_name;
      // readlink() does not end its result with a zero, so the array starts zeroed and one byte is
      // held back. Entries that are no links, such as "..", return -1 and are skipped.
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 &&
          std::strcmp(target, "/dev/fuse") == 0) {
        found = pid;
      }
    }
    if (list != nullptr) closedir(list);
  }
  if (proc != nullptr) closedir(proc);
  return found;
}

TEST_F(ToolMount, UmountLeavesEveryOtherFileSystemMounted) {
  Write("tmp/.keep", "");
  Remove("tmp/.keep");
  // A file system of another kind at a folder of the test, to show that kelvo umount looks at what
  // is mounted before it acts.
  ASSERT_EQ(mount("kelvo-test", Path("tmp").c_str(), "tmpfs", 0, "size=1m"), 0)
      << std::strerror(errno);
  // Mounted without the helper, so it has to be noted by hand; otherwise nothing would take it
  // down.
  Track(Path("tmp"));
  Write("tmp/KEEP.S", "kept");
  const ToolResult result = Run({"umount", "tmp"});
  ExpectOneErrorLine(result, "not a kelvo mount (tmpfs), left mounted", "tmp");
  EXPECT_TRUE(IsMountPoint(Path("tmp")));
  EXPECT_EQ(Contents("tmp/KEEP.S"), "kept");
  // Nor does a folder with nothing mounted on it get more than one line.
  Write("plain/.keep", "");
  ExpectOneErrorLine(Run({"umount", "plain"}), "not mounted", "plain");
}

TEST_F(ToolMount, AMountWhoseProcessWasKilledIsNamedAndCleaned) {
  MakeDemoImage("demo.img");
  // Given as an absolute path, because MountProcessOf looks for exactly this argument in the
  // command lines.
  Mount({}, Path("demo.img"), "mnt");
  const pid_t server = MountProcessOf(Path("demo.img"));
  ASSERT_GT(server, 0);
  // SIGKILL cannot be handled, so the process has no chance to unmount and the dead mount stays on
  // the folder.
  ASSERT_EQ(kill(server, SIGKILL), 0);
  // The connection ends with the process; until then the mount still answers.
  struct statvfs space;
  while (statvfs(Path("mnt").c_str(), &space) == 0) usleep(10000);
  // errno is still that of the statvfs call that ended the loop.
  ASSERT_TRUE(errno == ENOTCONN || errno == ECONNABORTED) << std::strerror(errno);

  // Mounting again does not clear the dead mount silently; it is refused with a hint, and the
  // umount below does the clearing.
  ExpectOneErrorLine(Run({"mount", "demo.img", "mnt"}),
                     "a kelvo mount whose process has ended (kelvo umount clears it)", "mnt");
  const ToolResult cleaned = Run({"umount", "mnt"});
  EXPECT_EQ(cleaned.status, 0) << cleaned.err;
  EXPECT_EQ(cleaned.err, "");
  EXPECT_FALSE(IsMountPoint(Path("mnt")));
  // Shows that the folder can be used again after the clearing.
  Mount({}, "demo.img", "mnt");
  EXPECT_TRUE(Tree("mnt") == DemoDiscTree());
}

TEST_F(ToolMount, MountPointsInUseOrHoldingEntriesAreRefused) {
  MakeDemoImage("demo.img");
  Mount({}, "demo.img", "mnt");
  ExpectOneErrorLine(Run({"mount", "demo.img", "mnt"}),
                     "already shows a kelvo mount (kelvo umount first)", "mnt");
  Write("full/KICK.S", "mine");
  ExpectOneErrorLine(Run({"mount", "demo.img", "full"}),
                     "not an empty folder (-o nonempty mounts over it)", "full");
  EXPECT_FALSE(IsMountPoint(Path("full")));
  EXPECT_EQ(Contents("full/KICK.S"), "mine");
  // One mount is all the folder shows, and taking it down leaves the folder as it was.
  EXPECT_EQ(Run({"umount", "mnt"}).status, 0);
  EXPECT_FALSE(IsMountPoint(Path("mnt")));
  // The Mount helper is no use here, since it prepares an empty folder and passes no options after
  // the command word. The path is noted before the run, as the helper does.
  Track(Path("full"));
  const ToolResult over = Run({"mount", "-o", "nonempty", "demo.img", "full"});
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_TRUE(Tree("full") == DemoDiscTree());
  EXPECT_EQ(Run({"umount", "full"}).status, 0);
  // The mount only covered the file, which shows again once the mount is gone.
  EXPECT_EQ(Contents("full/KICK.S"), "mine");
}

TEST_F(ToolMount, EachOptionIsHonouredOrRefusedWithItsReason) {
  MakeDemoImage("demo.img");
  // One empty folder serves all the cases, so each honoured one must unmount before the next
  // begins.
  Write("mnt/.keep", "");
  Remove("mnt/.keep");
  const struct {
    const char* options;
    const char* reason;  // null: honoured
  } cases[] = {
      {"max_read=65536", nullptr},
      {"entry_timeout=5,attr_timeout=0.5,negative_timeout=0", nullptr},
      {"ro,nosuid,nodev,noexec,noatime", nullptr},
      {"allow_other,default_permissions", nullptr},
      {"allow_root,sync,async,dirsync", nullptr},
      {"uid=0,gid=0,umask=022", nullptr},
      {"rw", "the mount is read-only"},
      {"fsname=mine", "kelvo names its mounts itself, so that kelvo umount can tell them"},
      {"subtype=mine", "kelvo names its mounts itself, so that kelvo umount can tell them"},
      {"kernel_cache",
       "the mount tells the kernel itself what it may keep, so that a changed disc shows no "
       "old bytes"},
      {"max_read=0", "max_read takes a number of bytes above 0"},
      {"max_read=64k", "max_read takes a number of bytes above 0"},
      {"entry_timeout=-1", "entry_timeout takes a number of seconds"},
      {"ro=1", "ro takes no value"},
      {"ro,bogus", "not a mount option kelvo takes"},
  };
  for (const auto& c : cases) {
    const ToolResult result = Run({"mount", "-o", c.options, "demo.img", "mnt"});
    if (c.reason == nullptr) {
      Track(Path("mnt"));
      EXPECT_EQ(result.status, 0) << c.options << ": " << result.err;
      EXPECT_TRUE(Tree("mnt") == DemoDiscTree()) << c.options;
      EXPECT_EQ(Run({"umount", "mnt"}).status, 0) << c.options;
    } else {
      // The option named in the error is the part after the last comma: "bogus" for "ro,bogus",
      // and the whole text for "rw". In a refused case the option at fault must therefore stand
      // last.
      const std::string option =
          std::strrchr(c.options, ',') != nullptr ? std::strrchr(c.options, ',') + 1 : c.options;
      ExpectOneErrorLine(result, c.reason, "-o " + option, 2);
    }
    EXPECT_FALSE(IsMountPoint(Path("mnt"))) << c.options;
  }
}

TEST_F(ToolMount, AnImageRewrittenWhileMountedFailsReads) {
  MakeDemoImage("demo.img");
  Mount({}, "demo.img", "mnt");
  // Proves that the mount works before the change. KICK.S is left unread on purpose of the check
  // below: the kernel holds none of its bytes yet.
  ASSERT_TRUE(Contents("mnt/A/KIT 2/HAT.S") == DemoDiscTree()["A/KIT 2/HAT.S"]);
  // Another disc written over the mounted image, as cp other.img demo.img does.
  Lay("other/", {{"A/", ""}, {"A/KIT 1/", ""}, {"A/KIT 1/KICK.S", std::string(70000, 'n')}});
  ASSERT_EQ(Run({"mkdisc", "other", "other.img"}).status, 0);
  const std::string replaced = Contents("other.img");
  // Truncates and refills the same file instead of replacing it, so the mount's open image is the
  // one that changes. The temporary stream closes at the end of the statement, which puts the
  // bytes in the file before the read.
  std::ofstream(Path("demo.img"), std::ios::binary | std::ios::trunc) << replaced;
  int error = 0;
  const std::string bytes = ReadAll(Path("mnt/A/KIT 1/KICK.S"), 65536, &error);
  EXPECT_EQ(error, EIO);
  // The very first read fails, so neither old bytes nor bytes of the new disc come through.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(Run({"umount", "mnt"}).status, 0);
}

TEST_F(ToolMount, TheKernelReadsAheadFurtherInTheMountThanByDefault) {
  MakeDemoImage("demo.img");
  Mount({}, "demo.img", "mnt");
  KelvoTool::MountEntry entry;
  ASSERT_TRUE(KelvoTool::FindMount(Path("mnt"), &entry));
  // The kernel names these entries by device number, which is how the mount table gives the
  // device.
  std::ifstream setting("/sys/class/bdi/" + entry.device + "/read_ahead_kb");
  if (!setting) GTEST_SKIP() << "no /sys/class/bdi entry for the mount's device " << entry.device;
  std::string kilobytes;
  setting >> kilobytes;
  EXPECT_EQ(kilobytes, "4096");
  EXPECT_EQ(Run({"umount", "mnt"}).status, 0);
}

// Calls ApplyMountOptions on plain structures, so it needs neither root nor a mount and does not
// use the fixture.
TEST(MountOptions, TimeoutsTheUserGaveAreKept) {
  KelvoTool::MountOptions options;
  // Marks entry_timeout as given by the user. The attr_timeout of 7 below is not marked, so it
  // counts as a default and is replaced.
  options.entryTimeout = true;
  options.maxRead = 65536;
  struct fuse_config config = {};
  config.entry_timeout = 5;
  config.attr_timeout = 7;
  struct fuse_conn_info connection = {};
  KelvoTool::ApplyMountOptions(options, &connection, &config);
  EXPECT_EQ(config.entry_timeout, 5);
  // The unmarked timeouts both become 1, one from 7 and one from 0, while the marked 5 above is
  // kept.
  EXPECT_EQ(config.attr_timeout, 1);
  EXPECT_EQ(config.negative_timeout, 1);
  EXPECT_EQ(connection.max_read, 65536u);
}

TEST_F(ToolMount, FoldersTheDiscCannotBeReadForFailTheirListingWithEio) {
  const std::vector<DamagedDisc> discs = DamagedDiscs();
  for (size_t i = 0; i < discs.size(); ++i) {
    const DamagedDisc& damaged = discs[i];
    SCOPED_TRACE(damaged.what);
    const auto image = WriteDisc(damaged.disc);
    // A folder of its own for each disc, so nothing from one round can be mistaken for the next.
    const std::string mnt = "mnt" + std::to_string(i);
    std::string err;
    Mount({}, image->Path(), mnt, &err);
    std::vector<std::string> told;
    for (const auto& unread : damaged.unread) {
      // An empty listing would pass for an empty folder; the error is what tells a reader that
      // something is missing.
      EXPECT_EQ(ListingError(Path(mnt + "/" + unread.first)), EIO) << unread.first;
      told.push_back("kelvo: left out: /" + unread.first + " (what it holds: " + unread.second +
                     ")");
    }
    EXPECT_EQ(Lines(err), told);
    // A sound volume on the same disc still lists to its end.
    EXPECT_EQ(ListingError(Path(mnt + "/A/KIT 1")), 0);

    // A copy of the mounted tree names each folder it could not list and makes none of them.
    const ToolResult copied = Run({"cp", "-r", mnt, "out" + std::to_string(i)});
    EXPECT_EQ(copied.status, 1);
    const std::vector<std::string> lines = Lines(copied.err);
    for (const auto& unread : damaged.unread) {
      const std::string line =
          "kelvo: cannot list the folder: Input/output error: " + mnt + "/" + unread.first;
      // The lines are searched for one by one, in any order and among others, while the check of
      // du below demands exactly these lines.
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << copied.err;
      EXPECT_FALSE(Exists("out" + std::to_string(i) + "/" + unread.first));
    }
    // The copy goes on past the failures: what could be read is there, although the status is 1.
    EXPECT_TRUE(Exists("out" + std::to_string(i) + "/A/KIT 1"));
    // So does measuring it: a sum without those folders is no size of the tree.
    const ToolResult measured = Run({"du", mnt});
    EXPECT_EQ(measured.status, 1);
    EXPECT_EQ(measured.out, "");
    std::vector<std::string> unlisted;
    for (const auto& unread : damaged.unread) {
      unlisted.push_back("kelvo: cannot list the folder: Input/output error: " + mnt + "/" +
                         unread.first);
    }
    EXPECT_EQ(Lines(measured.err), unlisted);
    // Taken down in each round, so the mounts do not pile up until the fixture ends.
    EXPECT_EQ(Run({"umount", mnt}).status, 0);
  }
}

}  // namespace
}  // namespace KelvoTest
