// Copy2 of a host folder tree of 5,000 files and 1 GiB in all, beside the tools a user would
// pick instead on the same file system: `cp -r`, `cp -a` (which, like Copy2, keeps times) and
// `rsync -a`. Each side copies into a fresh folder; what it wrote is removed and the disk settled
// after each copy, outside the timing. Every timed copy follows an untimed one of the same side,
// the sides take turns going first, and the medians of the rounds' ratios count.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchPrograms.h"
#include "BenchTiming.h"
#include "kelvo/FString.h"

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr uint64_t kTotalBytes = uint64_t(1) << 30;
constexpr int kRounds = 7;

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
  if (!KelvoBench::Succeeds({"sync"})) std::fprintf(stderr, "CopyTreeBench: sync failed\n");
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
  const Kelvo::FString target((drive + "copy\\").c_str());
  const std::string from = root + "/source";
  const std::string to = root + "/copy";

  bool copied = true;
  auto tool = [&](std::vector<std::string> argv) {
    return [&copied, argv] { copied = KelvoBench::Succeeds(argv) && copied; };
  };
  const auto reset = [&] {
    KelvoBench::RemoveTree(to);
    Settle();
  };
  const std::vector<KelvoBench::Side> sides = {
      {"Copy2", [&] { copied = source.Copy2(target, nullptr) && copied; }, reset},
      {"cp -r", tool({"cp", "-r", from, to}), reset},
      {"cp -a", tool({"cp", "-a", from, to}), reset},
      {"rsync -a", tool({"rsync", "-a", from + "/", to + "/"}), reset},
  };
  Settle();
  const auto times = KelvoBench::TimeRounds(kRounds, sides, true);
  KelvoBench::Unmount(letter);
  KelvoBench::RemoveTree(root);
  if (!copied) {
    std::fprintf(stderr, "CopyTreeBench: a copy failed\n");
    return 1;
  }
  std::printf(
      "CopyTreeBench: %d files, %.1f MiB; medians: Copy2 %.3f s, cp -r %.3f s, cp -a %.3f "
      "s, rsync -a %.3f s\n",
      kFolders * kFilesPerFolder, double(bytes) / (1 << 20), KelvoBench::SpreadOf(times[0]).median,
      KelvoBench::SpreadOf(times[1]).median, KelvoBench::SpreadOf(times[2]).median,
      KelvoBench::SpreadOf(times[3]).median);
  const struct {
    size_t peer;
    const char* what;
    double target;
  } targets[] = {{1, "Copy2 tree / cp -r", 1.10},
                 {2, "Copy2 tree / cp -a", 1.00},
                 {3, "Copy2 tree / rsync -a", 0.50}};
  bool met = true;
  for (const auto& t : targets) {
    met = KelvoBench::ReportSpread("CopyTreeBench", t.what,
                                   KelvoBench::RatioSpread(times[0], times[t.peer]), true, t.target,
                                   times[0].size()) &&
          met;
  }
  return met ? 0 : 1;
}
