// kelvo mount against the tool's own reading: cat of a 16 MiB sample through the mount, warm,
// against kelvo cat of the same file; and cp -r of a whole built disc out of the mount against
// kelvo extract of the same warm image, as a user copies: each round mounts afresh (so nothing
// comes from the mount's own pages) and times the cp -r alone, without mount and unmount.
// Paired rounds, medians of the rounds' ratios.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchPrograms.h"
#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"

namespace {

namespace fs = std::filesystem;
using KelvoBench::Median;
using KelvoBench::RunProgram;

constexpr uint32_t kBigSize = KelvoDisc::kMaxFileSize;  // 16 MiB less one byte
// The whole disc: 2 partitions of 4 volumes of 8 samples of 2 MB, beside the big sample.
constexpr int kPartitions = 2;
constexpr int kVolumes = 4;
constexpr int kFiles = 8;
constexpr size_t kFileSize = 2000000;
constexpr int kCatRounds = 7;
constexpr int kCopyRounds = 15;

KelvoDisc::Disc DescribeDisc() {
  KelvoDisc::Disc disc;
  uint32_t seed = 1;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    KelvoBench::AddSampleVolumes(&partition, kVolumes, kFiles, kFileSize, &seed,
                                 KelvoDisc::Chain::Sequential);
    if (p == 0) {
      KelvoDisc::Volume big;
      big.tableIndex = kVolumes;
      big.name = KelvoDisc::Name("BIG");
      big.files.emplace_back(KelvoDisc::Name("BIG"), 'S', KelvoBench::Contents(kBigSize, 999));
      big.files.back().chain = KelvoDisc::Chain::Sequential;
      partition.volumes.push_back(big);
    }
    disc.partitions.push_back(partition);
  }
  return disc;
}

void Check(bool ok, const char* what) { KelvoBench::Check(ok, "MountBench", what); }

}  // namespace

int main() {
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
    std::printf("MountBench: skipped (mounting through FUSE needs root and /dev/fuse)\n");
    return 0;
  }
  const std::string kelvo = KELVO_TOOL;
  char folderTemplate[] = "/tmp/kelvo-mount-bench-XXXXXX";
  Check(mkdtemp(folderTemplate) != nullptr, "mkdtemp");
  const std::string folder = folderTemplate;
  const std::string image = folder + "/disc.img";
  const std::string mount = folder + "/mnt";
  KelvoDisc::WritePlainImage(KelvoDisc::Build(DescribeDisc()).bytes, image);
  fs::create_directory(mount);
  auto mountDisc = [&] { Check(RunProgram({kelvo, "mount", image, mount}) == 0, "kelvo mount"); };
  auto unmountDisc = [&] { Check(RunProgram({kelvo, "umount", mount}) == 0, "kelvo umount"); };

  // Warm: the image and the mount's pages are read once before the rounds.
  mountDisc();
  const std::string big = mount + "/A/BIG/BIG.S";
  const std::string bigOnDisc = image + "/A/BIG/BIG.S";
  Check(RunProgram({"cat", big}) == 0, "cat through the mount");
  Check(RunProgram({kelvo, "cat", bigOnDisc}) == 0, "kelvo cat");
  const KelvoBench::Medians cat = KelvoBench::PairedMedians(
      kCatRounds,
      [&] {
        RunProgram({"cat", big});
      },
      [&] {
        RunProgram({kelvo, "cat", bigOnDisc});
      });
  unmountDisc();
  const bool catMet = KelvoBench::Report("MountBench", "warm cat 16 MiB: kelvo cat / mount",
                                         cat.reference / cat.kelvo, false, 0.80);

  // Whole disc: a fresh mount for every round, timed from the cp -r's start to its end; the
  // extraction reads the same image, which the warm-up left in the page cache.
  std::error_code error;
  const std::string copied = folder + "/copied";
  const std::string extracted = folder + "/extracted";
  auto copyOut = [&] {
    fs::remove_all(copied, error);
    mountDisc();
    const double seconds = KelvoBench::SecondsOf([&] { RunProgram({"cp", "-r", mount, copied}); });
    unmountDisc();
    return seconds;
  };
  auto extract = [&] {
    fs::remove_all(extracted, error);
    return KelvoBench::SecondsOf([&] { RunProgram({kelvo, "extract", "-q", image, extracted}); });
  };
  std::vector<double> ratios;
  for (int round = 0; round < kCopyRounds; ++round) {
    // The side that goes first alternates, so that noise that comes and goes falls on both.
    const double first = round % 2 == 0 ? copyOut() : extract();
    const double second = round % 2 == 0 ? extract() : copyOut();
    ratios.push_back(round % 2 == 0 ? first / second : second / first);
  }
  Check(RunProgram({"diff", "-r", "-q", copied, extracted}) == 0, "the copies agree");
  const bool copyMet =
      KelvoBench::Report("MountBench", "cp -r fresh mount / extract", Median(ratios), true, 1.5);

  // Where the rest goes: cp -r from a mount whose pages are all in the kernel's cache already,
  // which no work of the mount's own can pass (not a target).
  mountDisc();
  RunProgram({"cp", "-r", mount, copied + "-warm"});
  std::vector<double> cachedRatios;
  for (int round = 0; round < kCopyRounds; ++round) {
    fs::remove_all(copied, error);
    const double cached = KelvoBench::SecondsOf([&] { RunProgram({"cp", "-r", mount, copied}); });
    cachedRatios.push_back(cached / extract());
  }
  unmountDisc();
  std::printf("%-44s %-28s ratio %6.3f   (no target: every page cached)\n", "MountBench",
              "cp -r cached mount / extract", Median(cachedRatios));
  fs::remove_all(folder, error);
  return catMet && copyMet ? 0 : 1;
}
