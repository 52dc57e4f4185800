// Copy2 of a host folder tree of 5,000 files and 1 GiB in all, against `cp -r` of the same tree
// to the same file system. Each side copies into a fresh folder, the written data is flushed to
// the disk after each copy, outside the timing, and the sides take turns going first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "kelvo/FString.h"

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr uint64_t kTotalBytes = uint64_t(1) << 30;
constexpr int kRounds = 5;  // the machine is shared: more rounds, a steadier best

// Sizes from a quarter to seven quarters of the mean, adding up to 1 GiB.
uint64_t SizeOf(int file) {
  const uint64_t mean = kTotalBytes / (kFolders * kFilesPerFolder);
  return mean / 4 + (mean * 3 / 2) * uint64_t(file % 101) / 100;
}

uint64_t MakeTree(const std::string& root) {
  std::vector<char> pattern(1 << 20);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = char(i * 2654435761u >> 13);
  uint64_t total = 0;
  int file = 0;
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = root + "/kit" + std::to_string(f);
    std::filesystem::create_directories(folder);
    for (int n = 0; n < kFilesPerFolder; ++n, ++file) {
      const uint64_t size = SizeOf(file);
      if (!KelvoBench::MakeFile(folder + "/sample" + std::to_string(n) + ".wav", size, &pattern)) {
        return 0;
      }
      total += size;
    }
  }
  return total;
}

void Settle() {
  if (std::system("sync") != 0) std::fprintf(stderr, "CopyTreeBench: sync failed\n");
}

}  // namespace

int main() {
  const std::string root =
      KelvoBench::FreshFolder("kelvo-copytree-bench", 3 * kTotalBytes + (256 << 20));
  if (root.empty()) {
    std::fprintf(stderr, "CopyTreeBench: no room for three copies of 1 GiB\n");
    return 1;
  }
  const uint64_t bytes = MakeTree(root + "/source");
  const char letter = KelvoBench::MountFree(root);
  if (bytes == 0 || letter == '\0') {
    std::fprintf(stderr, "CopyTreeBench: cannot lay out the tree\n");
    KelvoBench::RemoveTree(root);
    return 1;
  }
  const std::string drive = std::string(1, letter) + ":\\";
  const Kelvo::FString source((drive + "source\\").c_str());
  const Kelvo::FString target((drive + "kelvo\\").c_str());
  const std::string command = "cp -r '" + root + "/source' '" + root + "/cp'";

  bool copied = true;
  const auto kelvo = [&] { copied = source.Copy2(target, nullptr) && copied; };
  const auto reference = [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "CopyTreeBench: cp failed\n");
  };
  // Each copy goes into a fresh folder on a settled disk; the sides take turns going first.
  const auto timed = [&](const std::function<void()>& copy, const char* folder) {
    const double seconds = KelvoBench::SecondsOf(copy);
    KelvoBench::RemoveTree(root + "/" + folder);
    Settle();
    return seconds;
  };
  KelvoBench::Pair best{1e300, 1e300};
  Settle();
  for (int round = 0; round < kRounds; ++round) {
    double kelvoSeconds, referenceSeconds;
    if (round % 2 == 0) {
      kelvoSeconds = timed(kelvo, "kelvo");
      referenceSeconds = timed(reference, "cp");
    } else {
      referenceSeconds = timed(reference, "cp");
      kelvoSeconds = timed(kelvo, "kelvo");
    }
    best.kelvo = std::min(best.kelvo, kelvoSeconds);
    best.reference = std::min(best.reference, referenceSeconds);
  }
  KelvoBench::Unmount(letter);
  KelvoBench::RemoveTree(root);
  if (!copied) {
    std::fprintf(stderr, "CopyTreeBench: Copy2 failed\n");
    return 1;
  }
  std::printf("CopyTreeBench: %d files, %.1f MiB, kelvo %.3f s, cp -r %.3f s\n",
              kFolders * kFilesPerFolder, double(bytes) / (1 << 20), best.kelvo, best.reference);
  return KelvoBench::Report("CopyTreeBench", "Copy2 tree / cp -r", best.kelvo / best.reference,
                            true, 1.10)
             ? 0
             : 1;
}
