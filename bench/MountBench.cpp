// kelvo mount against the tool's own reading and against the read-only file systems a user
// would mount instead: cat of a 16 MiB sample through the mount, warm, against kelvo cat of the
// same file; and cp -r of a whole built disc out of a fresh kelvo mount against cp -r of the
// same files out of an uncompressed squashfs image, mounted by squashfuse_ll (FUSE, as kelvo)
// and by the kernel on a loop device, with kelvo extract of the same warm image for
// information. Every round mounts afresh (so nothing comes from a mount's own pages) and times
// the cp -r alone; every timed copy follows an untimed one of the same side, the sides take
// turns going first, and the medians of the rounds' ratios count.
#include <unistd.h>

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

constexpr uint32_t kBigSize = KelvoDisc::kMaxFileSize;  // 16 MiB less one byte
// The whole disc: 2 partitions of 4 volumes of 8 samples of 7 MB, beside the big sample: 460 MiB,
// a full sampler CD.
constexpr int kPartitions = 2;
constexpr int kVolumes = 4;
constexpr int kFiles = 8;
constexpr size_t kFileSize = 7000000;
constexpr int kCatRounds = 7;
constexpr int kCopyRounds = 9;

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
  auto mountDisc = [&] {
    Check(KelvoBench::RunProgram({kelvo, "mount", image, mount}) == 0, "kelvo mount");
  };
  auto unmountDisc = [&] {
    Check(KelvoBench::RunProgram({kelvo, "umount", mount}) == 0, "kelvo umount");
  };

  // Warm: the image and the mount's pages are read once before the rounds.
  mountDisc();
  const std::string big = mount + "/A/BIG/BIG.S";
  const std::string bigOnDisc = image + "/A/BIG/BIG.S";
  Check(KelvoBench::RunProgram({"cat", big}) == 0, "cat through the mount");
  Check(KelvoBench::RunProgram({kelvo, "cat", bigOnDisc}) == 0, "kelvo cat");
  const KelvoBench::Medians cat = KelvoBench::PairedMedians(
      kCatRounds,
      [&] {
        KelvoBench::RunProgram({"cat", big});
      },
      [&] {
        KelvoBench::RunProgram({kelvo, "cat", bigOnDisc});
      });
  unmountDisc();
  const bool catMet = KelvoBench::Report("MountBench", "warm cat 16 MiB: kelvo cat / mount",
                                         cat.reference / cat.kelvo, false, 0.80);

  // The same files as an uncompressed squashfs image, which the peers mount.
  std::error_code error;
  const std::string copied = folder + "/copied";
  const std::string extracted = folder + "/extracted";
  const std::string squashfs = folder + "/disc.squashfs";
  Check(KelvoBench::Succeeds({kelvo, "extract", "-q", image, extracted}), "kelvo extract");
  const bool peers =
      KelvoBench::Succeeds({"mksquashfs", extracted, squashfs, "-noI", "-noD", "-noF", "-noX",
                            "-no-xattrs", "-all-root", "-quiet", "-no-progress"});
  if (!peers) std::printf("MountBench: mksquashfs failed: the peers are left out\n");

  // A side that copies the whole disc out of a mount made by `mountCommand` and ended by
  // `unmountCommand` before and after each copy, outside the timing.
  auto copySide = [&](const char* name, std::vector<std::string> mountCommand,
                      std::vector<std::string> unmountCommand) {
    return KelvoBench::Side{
        name,
        [&] {
          KelvoBench::RunProgram({"cp", "-r", mount, copied});
        },
        [&, unmountCommand] {
          Check(KelvoBench::Succeeds(unmountCommand), unmountCommand[0].c_str());
          Check(KelvoBench::Succeeds({"diff", "-r", "-q", copied, extracted}), "the copies agree");
          fs::remove_all(copied, error);
        },
        [&, mountCommand] { Check(KelvoBench::Succeeds(mountCommand), mountCommand[0].c_str()); }};
  };
  std::vector<KelvoBench::Side> sides = {
      copySide("kelvo mount", {kelvo, "mount", image, mount}, {kelvo, "umount", mount}),
      {"kelvo extract",
       [&] {
         KelvoBench::RunProgram({kelvo, "extract", "-q", image, copied});
       },
       [&] { fs::remove_all(copied, error); }},
  };
  if (peers) {
    sides.push_back(copySide("squashfuse_ll", {"squashfuse_ll", squashfs, mount},
                             {"fusermount3", "-u", mount}));
    sides.push_back(copySide("kernel squashfs",
                             {"mount", "-t", "squashfs", "-o", "loop,ro", squashfs, mount},
                             {"umount", mount}));
  }
  const auto times = KelvoBench::TimeRounds(kCopyRounds, sides, true);
  std::printf("%-44s %-28s ratio %6.3f   (for information)\n", "MountBench",
              "cp -r fresh mount / extract", KelvoBench::RatioSpread(times[0], times[1]).median);
  bool copyMet = peers;
  if (peers) {
    copyMet = KelvoBench::ReportSpread("MountBench", "cp -r: kelvo / squashfuse_ll",
                                       KelvoBench::RatioSpread(times[0], times[2]), true, 1.05,
                                       times[0].size());
    copyMet = KelvoBench::ReportSpread("MountBench", "cp -r: kelvo / kernel squashfs",
                                       KelvoBench::RatioSpread(times[0], times[3]), true, 1.00,
                                       times[0].size()) &&
              copyMet;
    std::printf(
        "  medians: kelvo mount %.3f s, squashfuse_ll %.3f s, kernel squashfs %.3f s, "
        "kelvo extract %.3f s\n",
        KelvoBench::SpreadOf(times[0]).median, KelvoBench::SpreadOf(times[2]).median,
        KelvoBench::SpreadOf(times[3]).median, KelvoBench::SpreadOf(times[1]).median);
  }

  // Where the rest goes: cp -r from a mount whose pages are all in the kernel's cache already,
  // which no work of the mount's own can pass (not a target).
  mountDisc();
  KelvoBench::RunProgram({"cp", "-r", mount, copied + "-warm"});
  std::vector<double> cached, extraction;
  for (int round = 0; round < kCopyRounds; ++round) {
    fs::remove_all(copied, error);
    cached.push_back(KelvoBench::SecondsOf([&] {
      KelvoBench::RunProgram({"cp", "-r", mount, copied});
    }));
    fs::remove_all(copied, error);
    extraction.push_back(KelvoBench::SecondsOf([&] {
      KelvoBench::RunProgram({kelvo, "extract", "-q", image, copied});
    }));
  }
  unmountDisc();
  std::printf("%-44s %-28s ratio %6.3f   (no target: every page cached)\n", "MountBench",
              "cp -r cached mount / extract", KelvoBench::RatioSpread(cached, extraction).median);
  fs::remove_all(folder, error);
  return catMet && copyMet ? 0 : 1;
}
