// Extraction of a whole built sampler disc of more than 500 MiB into a host folder by one Copy
// and one Paste, against cp of the image file itself into the same file system; beside it, for
// information, the same files copied by Copy2 one by one, which shows what the paste adds. The
// sides take turns going first, every timed side follows an untimed run of its own, each run
// writes into a fresh target, and the medians of the rounds' ratios count.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "BenchPrograms.h"
#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"

namespace {

namespace fs = std::filesystem;

// 2 partitions of 4 volumes of 8 samples of 8.3 MB: 506 MiB of sample data. The chains run in
// ascending block order, as in the read benchmark.
constexpr int kPartitions = 2;
constexpr int kVolumes = 4;
constexpr int kFiles = 8;
constexpr size_t kFileSize = 8300000;
constexpr int kRounds = 7;

// Contents that differ from file to file, so a mixed-up copy shows.
std::vector<uint8_t> Contents(uint32_t seed) { return KelvoBench::Contents(kFileSize, seed); }

std::string Name(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

KelvoDisc::Disc DescribeDisc() {
  KelvoDisc::Disc disc;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    for (int v = 0; v < kVolumes; ++v) {
      std::vector<KelvoDisc::File> files;
      for (int f = 0; f < kFiles; ++f) {
        files.emplace_back(Name('S', f), 'S', Contents(uint32_t((p * kVolumes + v) * kFiles + f)));
        files.back().chain = KelvoDisc::Chain::Sequential;
      }
      partition.volumes.emplace_back(Name('V', v), std::move(files), v);
    }
    disc.partitions.push_back(std::move(partition));
  }
  return disc;
}

// Whether `folder` holds exactly the described tree, byte for byte.
bool Extracted(const std::string& folder) {
  size_t entries = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    ++entries;
  }
  if (entries != size_t(kPartitions * (1 + kVolumes * (1 + kFiles)))) return false;
  for (int p = 0; p < kPartitions; ++p) {
    for (int v = 0; v < kVolumes; ++v) {
      for (int f = 0; f < kFiles; ++f) {
        const std::string path =
            folder + "/" + char('A' + p) + "/" + Name('V', v) + "/" + Name('S', f) + ".S";
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (bytes != Contents(uint32_t((p * kVolumes + v) * kFiles + f))) return false;
      }
    }
  }
  return true;
}

// Every described file copied by Copy2 on its own, its folders made by the copy: the cost of
// the file copies themselves, without the selection and the paste around them.
bool CopyEachFile(const std::string& disc, const std::string& out) {
  bool ok = true;
  for (int p = 0; p < kPartitions; ++p) {
    for (int v = 0; v < kVolumes; ++v) {
      const std::string volume = std::string(1, char('A' + p)) + "/" + Name('V', v) + "/";
      for (int f = 0; f < kFiles; ++f) {
        const std::string file = Name('S', f) + ".S";
        Kelvo::FString source((disc + volume + file).c_str());
        std::string destination = out + volume + file;
        for (char& c : destination) c = c == '/' ? '\\' : c;
        ok = source.Copy2(Kelvo::FString(destination.c_str()), nullptr) && ok;
      }
    }
  }
  return ok;
}

}  // namespace

int main() {
  const char* root = std::getenv("TMPDIR");
  std::string folder = std::string(root && *root ? root : "/tmp") + "/kelvo-extract-bench-XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr) return 1;
  const std::string image = folder + "/disc.img";
  const std::string target = folder + "/out";
  const std::string imageCopy = folder + "/copy.img";
  {
    const KelvoDisc::Image built = KelvoDisc::Build(DescribeDisc());
    KelvoDisc::WritePlainImage(built.bytes, image);
  }

  bool ok = false;
  char cd = 0;
  char host = 0;
  for (char c = 'Z'; c >= 'D' && !cd; --c) {
    if (Kelvo::Host::AddCDDrive(c)) cd = c;
  }
  for (char c = 'D'; c <= 'Z' && !host; ++c) {
    if (c != cd && Kelvo::Host::MountFolder(c, folder.c_str())) host = c;
  }
  if (cd && host && Kelvo::Host::InsertDisc(cd, image.c_str())) {
    Kelvo::Host::DispatchDeviceChanges();
    const std::string disc = std::string("/DRUX_") + cd + "/";
    const std::string out = std::string(1, host) + ":\\out\\";
    auto extract = [&] {
      Kelvo::FString source(disc.c_str());
      return source.Copy(7, "*", nullptr, 0) &&
             source.Paste(Kelvo::FString(out.c_str()), nullptr, 0);
    };
    auto copyEach = [&] { return CopyEachFile(disc, out); };
    auto copyImage = [&] { return KelvoBench::Succeeds({"cp", image, imageCopy}); };
    auto clean = [&] {
      std::error_code ignored;
      fs::remove_all(target, ignored);
      fs::remove(imageCopy, ignored);
    };

    ok = extract() && Extracted(target);
    clean();
    ok = ok && copyEach() && Extracted(target) && copyImage();
    if (!ok) {
      std::fprintf(stderr, "DiscExtractBench: an extraction or the copy did not complete\n");
    } else {
      const std::vector<KelvoBench::Side> sides = {
          {"Copy+Paste", [&] { ok = extract() && ok; }, clean},
          {"Copy2 each", [&] { ok = copyEach() && ok; }, clean},
          {"cp", [&] { ok = copyImage() && ok; }, clean},
      };
      const auto times = KelvoBench::TimeRounds(kRounds, sides, true);
      std::printf("%-44s medians: Copy+Paste %.3f s, Copy2 of each file %.3f s, cp %.3f s\n",
                  "DiscExtractBench", KelvoBench::SpreadOf(times[0]).median,
                  KelvoBench::SpreadOf(times[1]).median, KelvoBench::SpreadOf(times[2]).median);
      std::printf("%-44s %-28s ratio %6.3f   (the paste's own cost)\n", "DiscExtractBench",
                  "Copy+Paste / Copy2 each", KelvoBench::RatioSpread(times[0], times[1]).median);
      ok = ok && KelvoBench::ReportSpread("DiscExtractBench", "506 MiB disc: Copy+Paste / cp",
                                          KelvoBench::RatioSpread(times[0], times[2]), true, 1.30,
                                          times[0].size());
    }
    Kelvo::Host::EjectDisc(cd);
  }
  if (cd) Kelvo::Host::Unmount(cd);
  if (host) Kelvo::Host::Unmount(host);
  Kelvo::Host::DispatchDeviceChanges();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return ok ? 0 : 1;
}
