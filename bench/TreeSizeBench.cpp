// GetSize of a host tree of 100,000 files in 1,000 folders, against `du -sb` of the same tree.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "kelvo/FString.h"

namespace {

constexpr int kGroups = 10;
constexpr int kFoldersPerGroup = 99;  // with the groups themselves: 1,000 folders
constexpr int kFilesPerFolder = 100;
constexpr int kRounds = 9;

// Sparse files of varied sizes: what is measured is the walk, not the data.
bool MakeFolder(const std::string& folder, int64_t* total) {
  std::error_code error;
  if (!std::filesystem::create_directories(folder, error)) return false;
  for (int f = 0; f < kFilesPerFolder; ++f) {
    const uint64_t size = uint64_t(f) * 4099 + 17;
    if (!KelvoBench::MakeFile(folder + "/sample" + std::to_string(f) + ".wav", size, nullptr)) {
      return false;
    }
    *total += int64_t(size);
  }
  return true;
}

int64_t MakeTree(const std::string& root) {
  int64_t total = 0;
  for (int g = 0; g < kGroups; ++g) {
    const std::string group = root + "/group" + std::to_string(g);
    if (!MakeFolder(group, &total)) return -1;
    for (int s = 0; s < kFoldersPerGroup; ++s) {
      if (!MakeFolder(group + "/kit" + std::to_string(s), &total)) return -1;
    }
  }
  return total;
}

}  // namespace

int main() {
  const std::string root = KelvoBench::FreshFolder("kelvo-treesize-bench", 64 << 20);
  const int64_t expected = root.empty() ? -1 : MakeTree(root);
  const char letter = expected < 0 ? '\0' : KelvoBench::MountFree(root);
  if (letter == '\0') {
    std::fprintf(stderr, "TreeSizeBench: cannot lay out the tree\n");
    KelvoBench::RemoveTree(root);
    return 1;
  }
  const Kelvo::FString path((std::string(1, letter) + ":\\").c_str());
  int64_t size = 0;
  auto kelvo = [&] { size = path.GetSize(); };
  const std::string command = "du -sb '" + root + "' > /dev/null";
  auto reference = [&] {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "TreeSizeBench: du failed\n");
  };
  kelvo();
  reference();
  const KelvoBench::Pair best = KelvoBench::BestOf(kRounds, kelvo, reference);
  KelvoBench::Unmount(letter);
  KelvoBench::RemoveTree(root);
  if (size != expected) {
    std::fprintf(stderr, "TreeSizeBench: GetSize answered %lld, the tree holds %lld\n",
                 static_cast<long long>(size), static_cast<long long>(expected));
    return 1;
  }
  std::printf("TreeSizeBench: 100000 files, kelvo %.3f s, du -sb %.3f s\n", best.kelvo,
              best.reference);
  return KelvoBench::Report("TreeSizeBench", "GetSize / du -sb", best.kelvo / best.reference, true,
                            1.15)
             ? 0
             : 1;
}
