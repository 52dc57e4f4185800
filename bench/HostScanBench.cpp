// A recursive scan of a host tree of 100,000 files in 1,000 folders, against find(1) listing
// the same tree with each entry's size and modification time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"

namespace {

constexpr int kGroups = 10;
constexpr int kFoldersPerGroup = 99;  // with the groups themselves: 1,000 folders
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

// The tree is made once and kept; a marker written last says it is complete.
std::string PrepareTree() {
  const char* base = std::getenv("TMPDIR");
  const std::string root =
      std::string(base != nullptr && *base ? base : "/tmp") + "/kelvo-hostscan-bench";
  const std::string marker = root + "/.complete";
  if (::access(marker.c_str(), F_OK) == 0) return root;

  std::system(("rm -rf '" + root + "'").c_str());
  if (::mkdir(root.c_str(), 0755) != 0) return "";
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = root + "/group" + std::to_string(g);
    if (!MakeFiles(group)) return "";
    for (int s = 0; s < kFoldersPerGroup; ++s) {
      if (!MakeFiles(group + "/kit" + std::to_string(s))) return "";
    }
  }
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return "";
  ::close(fd);
  return root;
}

char MountFree(const std::string& folder) {
  for (char letter = 'K'; letter <= 'Z'; ++letter) {
    if (Kelvo::Host::MountFolder(letter, folder.c_str())) return letter;
  }
  return '\0';
}

}  // namespace

int main() {
  const std::string root = PrepareTree();
  if (root.empty()) {
    std::fprintf(stderr, "HostScanBench: cannot make the tree\n");
    return 1;
  }
  const char letter = MountFree(root);
  if (letter == '\0') {
    std::fprintf(stderr, "HostScanBench: no free drive letter\n");
    return 1;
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
  const std::string command = "find '" + root + "' -printf '%s %T@\\n' > /dev/null";
  auto reference = [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "HostScanBench: find failed\n");
  };

  kelvo();
  reference();
  const KelvoBench::Pair best = KelvoBench::BestOf(9, kelvo, reference);
  std::printf("HostScanBench: %ld entries, kelvo %.3f s, find %.3f s\n", entries, best.kelvo,
              best.reference);
  KelvoBench::Report("HostScanBench", "FScan 7 \"*\" / find", best.kelvo / best.reference, true,
                     1.25);
  Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return 0;
}
