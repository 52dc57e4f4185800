// kelvo image of a healthy 500 MiB disc image, every sector (--all), against dd bs=1M of the
// same file: what the sector-by-sector bookkeeping (map, in-place writes) costs on a medium
// that never fails. Warm: the image is in the page cache for both. Every timed copy follows an
// untimed one of the same side, the copies are removed outside the timing, the sides take turns
// going first, and the median of the rounds' ratios counts.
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

// Two partitions of 5 volumes of 25 samples of 2 MB: 500 MB of samples.
constexpr int kPartitions = 2;
constexpr int kVolumes = 5;
constexpr int kFiles = 25;
constexpr size_t kFileSize = 2000000;
constexpr int kRounds = 9;

KelvoDisc::Disc DescribeDisc() {
  KelvoDisc::Disc disc;
  uint32_t seed = 1;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    KelvoBench::AddSampleVolumes(&partition, kVolumes, kFiles, kFileSize, &seed);
    disc.partitions.push_back(std::move(partition));
  }
  return disc;
}

void Check(bool ok, const char* what) { KelvoBench::Check(ok, "ImageBench", what); }

}  // namespace

int main() {
  const std::string kelvo = KELVO_TOOL;
  char folderTemplate[] = "/tmp/kelvo-image-bench-XXXXXX";
  Check(mkdtemp(folderTemplate) != nullptr, "mkdtemp");
  const std::string folder = folderTemplate;
  const std::string image = folder + "/disc.img";
  KelvoDisc::WritePlainImage(KelvoDisc::Build(DescribeDisc()).bytes, image);
  const std::string copy = folder + "/copy.img";
  const std::string map = folder + "/copy.map";
  const std::string dd = folder + "/dd.img";
  std::error_code error;
  auto image1 = [&] {
    Check(KelvoBench::RunProgram({kelvo, "-q", "image", image, copy, "--map", map, "--all"}) == 0,
          "kelvo image");
  };
  auto ddCopy = [&] {
    Check(KelvoBench::RunProgram({"dd", "if=" + image, "of=" + dd, "bs=1M", "status=none"}) == 0,
          "dd");
  };
  image1();  // warm: the image is in the page cache from here on
  Check(KelvoBench::RunProgram({"cmp", "-s", image, copy}) == 0, "the copy equals the image");
  const std::vector<KelvoBench::Side> sides = {
      {"kelvo image", image1,
       [&] {
         std::filesystem::remove(copy, error);
         std::filesystem::remove(map, error);
       }},
      {"dd", ddCopy, [&] { std::filesystem::remove(dd, error); }},
  };
  sides[0].reset();
  const auto times = KelvoBench::TimeRounds(kRounds, sides, true);
  const bool met = KelvoBench::ReportSpread("ImageBench", "image 500 MiB --all / dd bs=1M",
                                            KelvoBench::RatioSpread(times[0], times[1]), true, 1.10,
                                            times[0].size());
  std::filesystem::remove_all(folder, error);
  return met ? 0 : 1;
}
