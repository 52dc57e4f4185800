// Times a whole-tree walk of a sampler disc's root (4 partitions of 99 volumes of 341 files)
// against reading every header and directory block of the same image with pread. Each timed run
// of either side starts from the medium (the image's pages dropped from the page cache and the
// drive's sector cache emptied); the warm-cache ratio is printed beside it for information.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchDrives.h"
#include "BenchTiming.h"
#include "ColdCache.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "sampler/CDInterfaceLoader.h"

namespace {

constexpr int kPartitions = 4;
constexpr int kVolumes = 99;
constexpr int kFiles = 341;
constexpr int kRounds = 21;
// The image of this run, written afresh in a folder of its own and removed at the end.
std::string g_imagePath;

std::string Name(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

// One read of the reference: a partition header's sector, or a volume's directory block.
struct Extent {
  uint64_t offset;
  size_t size;
};

// Writes the disc and answers the reads that fetch every header and directory block of it.
std::vector<Extent> PrepareImage() {
  KelvoDisc::Disc disc;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    for (int v = 0; v < kVolumes; ++v) {
      std::vector<KelvoDisc::File> files;
      for (int f = 0; f < kFiles; ++f)
        files.emplace_back(Name('F', f), 'S', std::vector<uint8_t>{});
      partition.volumes.emplace_back(Name('V', v), std::move(files), v);
    }
    disc.partitions.push_back(std::move(partition));
  }
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  KelvoDisc::WritePlainImage(image.bytes, g_imagePath);
  std::vector<Extent> extents;
  size_t volume = 0;
  for (int p = 0; p < kPartitions; ++p) {
    const uint64_t start = image.partitionStarts[p];
    extents.push_back({start * KelvoDisc::kSectorSize, KelvoDisc::kSectorSize});
    for (int v = 0; v < kVolumes; ++v, ++volume) {
      extents.push_back(
          {(start + KelvoDisc::kSectorsPerBlock * uint64_t(image.directoryBlocks[volume])) *
               KelvoDisc::kSectorSize,
           KelvoDisc::kBlockSize});
    }
  }
  return extents;
}

// Makes the next run read from the medium: the image's pages leave the page cache (written back
// first, or a dirty page would stay) and the drive's sector cache is emptied. False when either
// cannot be done or a page of the image is still cached.
bool StartFromMedium(char letter) {
  const bool dropped = KelvoBench::DropFromPageCache(g_imagePath.c_str());
  return KelvoBench::ClearDriveCache(letter) && dropped;
}

// Best times of `kRounds` alternate runs of both sides, each run started from the medium.
bool ColdBestOf(char letter, const std::function<void()>& kelvo,
                const std::function<void()>& reference, KelvoBench::Pair* best) {
  *best = KelvoBench::Pair{1e300, 1e300};
  for (int i = 0; i < kRounds; ++i) {
    if (!StartFromMedium(letter)) return false;
    best->kelvo = std::min(best->kelvo, KelvoBench::SecondsOf(kelvo));
    if (!StartFromMedium(letter)) return false;
    best->reference = std::min(best->reference, KelvoBench::SecondsOf(reference));
  }
  return true;
}

}  // namespace

// The run's folder below $TMPDIR (or /tmp); it goes, with the image, when the run ends.
struct RunFolder {
  RunFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/kelvo-sampler-walk-bench-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) folder = pattern;
  }
  ~RunFolder() {
    if (folder.empty()) return;
    unlink(g_imagePath.c_str());
    rmdir(folder.c_str());
  }
  std::string folder;
};

int main() {
  const RunFolder run;
  if (run.folder.empty()) {
    std::fprintf(stderr, "cannot make a folder for the image\n");
    return 1;
  }
  g_imagePath = run.folder + "/disc.img";
  const std::vector<Extent> extents = PrepareImage();
  const char letter = KelvoBench::FreeLetter();
  if (letter == '\0' || !Kelvo::Host::AddCDDrive(letter) ||
      !Kelvo::Host::InsertDisc(letter, g_imagePath.c_str())) {
    std::fprintf(stderr, "cannot put the image into a CD-ROM drive\n");
    return 1;
  }
  Kelvo::Host::DispatchDeviceChanges();
  const std::string root = std::string("/DRUX_") + letter + "/";

  size_t entries = 0;
  auto walk = [&] {
    Kelvo::FString path(root.c_str());
    Kelvo::FScan scan(path, nullptr, 7, "*");
    entries = 0;
    while (scan.Next() != nullptr) ++entries;
  };
  auto reference = [&] {
    const int fd = open(g_imagePath.c_str(), O_RDONLY);
    std::vector<uint8_t> buffer(KelvoDisc::kBlockSize);
    for (const Extent& extent : extents) {
      if (pread(fd, buffer.data(), extent.size, off_t(extent.offset)) < 0) break;
    }
    close(fd);
  };
  const size_t expected = size_t(kPartitions) * (1 + kVolumes * (1 + kFiles));
  auto walked = [&] {
    if (entries == expected) return true;
    std::fprintf(stderr, "the walk reported %zu entries, not %zu\n", entries, expected);
    return false;
  };

  KelvoBench::Pair cold;
  if (!ColdBestOf(letter, walk, reference, &cold)) {
    std::fprintf(stderr, "cannot drop the image from the page cache and the drive's cache\n");
    return 1;
  }
  if (!walked()) return 1;
  // Warm: both sides read from the page cache (one untimed run of each loads it).
  walk();
  reference();
  const KelvoBench::Pair warm = KelvoBench::BestOf(kRounds, walk, reference);
  if (!walked()) return 1;

  const bool met = KelvoBench::Report("SamplerWalkBench", "FScan 7 of the root / pread",
                                      cold.kelvo / cold.reference, true, 2.0);
  std::printf("%-44s %-28s ratio %6.3f   (warm page cache, no target)\n", "SamplerWalkBench",
              "FScan 7 of the root / pread", warm.kelvo / warm.reference);
  std::printf(
      "  from the medium: walk %.3f ms, pread %.3f ms; warm page cache: walk %.3f ms, "
      "pread %.3f ms; %zu entries\n",
      cold.kelvo * 1e3, cold.reference * 1e3, warm.kelvo * 1e3, warm.reference * 1e3, entries);
  Kelvo::Host::EjectDisc(letter);
  Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return met ? 0 : 1;
}
