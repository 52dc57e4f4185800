// Recursive scans of host trees of 100,000 and 1,000,000 files (100 to a folder) on a drive
// whose folder lies 10 levels below the file system's root, through FScan kind 7 "*", against
// find(1) listing the same tree with each entry's size and modification time. The trees are made
// for the run in a folder of its own (after checking that there is room) and removed after it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"

namespace {

constexpr int kDepth = 10;
constexpr int kFoldersPerGroup = 99;  // with the group itself: 100 folders of files a group
constexpr int kFilesPerFolder = 100;

bool MakeFiles(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) != 0) return false;
  for (int f = 0; f < kFilesPerFolder; ++f) {
    const std::string file = folder + "/sample_" + std::to_string(f) + ".wav";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    ::close(fd);
  }
  return true;
}

// A tree of `groups` * 100 folders of 100 files below `root`; answers the entries it holds.
long MakeTree(const std::string& root, int groups) {
  if (::mkdir(root.c_str(), 0755) != 0) return -1;
  long entries = 0;
  for (int g = 0; g < groups; ++g) {
    const std::string group = root + "/group" + std::to_string(g);
    if (!MakeFiles(group)) return -1;
    for (int s = 0; s < kFoldersPerGroup; ++s) {
      if (!MakeFiles(group + "/kit" + std::to_string(s))) return -1;
    }
    entries += (kFoldersPerGroup + 1) * (kFilesPerFolder + 1);
  }
  return entries;
}

// Inodes free where the trees go, with room to spare for everyone else.
bool RoomFor(const std::string& folder, long files) {
  struct statvfs room;
  return statvfs(folder.c_str(), &room) == 0 && room.f_favail > fsfilcnt_t(4 * files) &&
         uint64_t(room.f_bavail) * room.f_frsize > (uint64_t(1) << 30);
}

char MountFree(const std::string& folder) {
  for (char letter = 'K'; letter <= 'Z'; ++letter) {
    if (Kelvo::Host::MountFolder(letter, folder.c_str())) return letter;
  }
  return '\0';
}

// Times one tree; answers whether the target was met.
bool Compare(const char* what, const std::string& folder, long expected, int rounds) {
  const char letter = MountFree(folder);
  if (letter == '\0') {
    std::fprintf(stderr, "HostScanBench: no free drive letter\n");
    return false;
  }
  Kelvo::Host::DispatchDeviceChanges();
  const std::string drive = std::string(1, letter) + ":\\";
  const Kelvo::FString path(drive.c_str());
  long entries = 0;
  auto kelvo = [&] {
    Kelvo::FScan scan(path, nullptr, 7, "*");
    entries = 0;
    while (scan.Next() != nullptr) ++entries;
  };
  const std::string command = "find '" + folder + "' -printf '%s %T@\\n' > /dev/null";
  auto reference = [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "HostScanBench: find failed\n");
  };
  kelvo();  // warm: the tree's inodes and folders in the caches
  reference();
  bool met = false;
  if (entries != expected) {
    std::fprintf(stderr, "HostScanBench: the scan reported %ld entries, not %ld\n", entries,
                 expected);
  } else {
    const KelvoBench::Medians m = KelvoBench::PairedMedians(rounds, kelvo, reference);
    met = KelvoBench::Report("HostScanBench", what, m.ratio, true, 1.00);
    std::printf("  %ld entries: kelvo %.3f s, find %.3f s (medians of %d paired rounds)\n", entries,
                m.kelvo, m.reference, rounds);
  }
  Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return met;
}

}  // namespace

int main() {
  const char* base = std::getenv("TMPDIR");
  std::string top = std::string(base != nullptr && *base ? base : "/tmp") + "/kelvo-scan-XXXXXX";
  if (mkdtemp(&top[0]) == nullptr) return 1;
  // The drive's folder lies 10 levels below the root of the file system.
  std::string deep = top;
  int levels = 0;
  for (char c : deep) levels += c == '/';
  for (; levels < kDepth; ++levels) {
    deep += "/level" + std::to_string(levels);
    if (::mkdir(deep.c_str(), 0755) != 0) return 1;
  }

  bool met = true;
  struct Tree {
    const char* what;
    int groups;
    int rounds;
  } trees[] = {{"100,000 files, folder 10 deep / find", 10, 11},
               {"1,000,000 files, folder 10 deep / find", 100, 5}};
  for (const Tree& tree : trees) {
    const std::string root = deep + "/tree" + std::to_string(tree.groups);
    const long files = long(tree.groups) * (kFoldersPerGroup + 1) * kFilesPerFolder;
    if (!RoomFor(deep, files)) {
      std::fprintf(stderr, "HostScanBench: no room for %ld files in %s\n", files, deep.c_str());
      met = false;
      continue;
    }
    const long entries = MakeTree(root, tree.groups);
    met = (entries > 0 && Compare(tree.what, root, entries, tree.rounds)) && met;
    if (entries <= 0) std::fprintf(stderr, "HostScanBench: cannot make the tree\n");
    std::system(("rm -rf '" + root + "'").c_str());
  }
  std::system(("rm -rf '" + top + "'").c_str());
  return met ? 0 : 1;
}
