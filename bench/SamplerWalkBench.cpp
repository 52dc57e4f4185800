// Times a whole-tree walk of a sampler disc's root (4 partitions of 99 volumes of 341 files)
// against reading every header and directory block of the same image with pread.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/OS.h"

namespace {

constexpr int kPartitions = 4;
constexpr int kVolumes = 99;
constexpr int kFiles = 341;
const char* const kImagePath = "/tmp/kelvo-sampler-walk-bench.img";

std::string Name(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

// The disc and the sectors holding every header and directory block, built once; the image
// file is reused when a previous run left it.
std::vector<uint64_t> PrepareImage() {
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
  if (access(kImagePath, R_OK) != 0) KelvoDisc::WritePlainImage(image.bytes, kImagePath);
  std::vector<uint64_t> offsets;
  size_t volume = 0;
  for (int p = 0; p < kPartitions; ++p) {
    const uint64_t start = image.partitionStarts[p];
    offsets.push_back(start * KelvoDisc::kSectorSize);
    for (int v = 0; v < kVolumes; ++v, ++volume) {
      offsets.push_back(
          (start + KelvoDisc::kSectorsPerBlock * uint64_t(image.directoryBlocks[volume])) *
          KelvoDisc::kSectorSize);
    }
  }
  return offsets;
}

char FreeLetter() {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'K'; --letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return letter;
  }
  return '\0';
}

}  // namespace

int main() {
  const std::vector<uint64_t> offsets = PrepareImage();
  const char letter = FreeLetter();
  if (letter == '\0' || !Kelvo::Host::AddCDDrive(letter) ||
      !Kelvo::Host::InsertDisc(letter, kImagePath)) {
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
    const int fd = open(kImagePath, O_RDONLY);
    std::vector<uint8_t> buffer(KelvoDisc::kBlockSize);
    for (uint64_t offset : offsets) {
      if (pread(fd, buffer.data(), KelvoDisc::kSectorSize, off_t(offset)) < 0) break;
      // Each header is read as a sector; each directory as its whole block.
      if (pread(fd, buffer.data(), buffer.size(), off_t(offset)) < 0) break;
    }
    close(fd);
  };
  const KelvoBench::Pair best = KelvoBench::BestOf(5, walk, reference);
  const size_t expected = size_t(kPartitions) * (1 + kVolumes * (1 + kFiles));
  if (entries != expected) {
    std::fprintf(stderr, "the walk reported %zu entries, not %zu\n", entries, expected);
    return 1;
  }
  const bool met = KelvoBench::Report("SamplerWalkBench", "FScan 7 of the root / pread",
                                      best.kelvo / best.reference, true, 2.0);
  Kelvo::Host::EjectDisc(letter);
  Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return met ? 0 : 1;
}
