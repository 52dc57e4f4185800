// Cold extraction of a whole built disc of more than 500 MiB: every file opened through
// FString::Open and read to its end with a 64 KiB buffer, in directory order, against cat(1) of
// the image; each round of either side starts from the medium (see ColdCache.h). Most files are
// scattered over their partition, every third one is stored in one run.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "ColdCache.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/kelvo.h"
#include "platform/OS.h"
#include "sampler/CDInterfaceLoader.h"

namespace {

constexpr int kPartitions = 4;
constexpr int kVolumes = 4;
constexpr uint32_t kSizes[] = {
    KelvoDisc::kMaxFileSize, 9000000, 5000000, 3000000, 1500000, 800000, 300000, 100000};
constexpr size_t kBuffer = 64 * 1024;
constexpr int kRounds = 11;

std::string Name(char prefix, int number) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%d", prefix, number);
  return text;
}

// The disc, and the path (below the drive) and size of every file on it.
struct Extract {
  std::vector<std::string> paths;
  uint64_t bytes = 0;
};

KelvoDisc::Disc Describe(Extract* extract) {
  KelvoDisc::Disc disc;
  int serial = 0;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    for (int v = 0; v < kVolumes; ++v) {
      std::vector<KelvoDisc::File> files;
      for (uint32_t size : kSizes) {
        std::vector<uint8_t> data(size, uint8_t(serial));
        for (size_t i = 0; i < data.size(); i += 4096) data[i] = uint8_t(i >> 12);
        KelvoDisc::File file(Name('F', serial), 'S', std::move(data));
        if (serial % 3 == 0) file.chain = KelvoDisc::Chain::Sequential;
        extract->paths.push_back(std::string(1, char('A' + p)) + "/" + Name('V', v) + "/" +
                                 Name('F', serial) + ".S");
        extract->bytes += size;
        files.push_back(std::move(file));
        ++serial;
      }
      partition.volumes.emplace_back(Name('V', v), std::move(files), v);
    }
    disc.partitions.push_back(std::move(partition));
  }
  return disc;
}

// Opens and reads every file; the bytes delivered.
uint64_t ExtractAll(const std::string& root, const Extract& extract, std::vector<uint8_t>* buffer) {
  uint64_t total = 0;
  for (const std::string& path : extract.paths) {
    Kelvo::File* file = Kelvo::FString((root + path).c_str()).Open("rb");
    if (!file) return 0;
    for (long n; (n = file->Read(long(buffer->size()), buffer->data())) > 0;) total += uint64_t(n);
    file->Close();
  }
  return total;
}

char FreeLetter() {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'K'; --letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return letter;
  }
  return '\0';
}

bool StartFromMedium(const std::string& image, char letter) {
  Kelvo::CDDrive* drive =
      Kelvo::CDIL.m_cd != nullptr ? Kelvo::CDIL.m_cd->GetDriveByIntIndex(letter - 'A') : nullptr;
  if (drive == nullptr) return false;
  drive->ClearCache();
  return KelvoBench::DropFromPageCache(image.c_str());
}

}  // namespace

int main() {
  Extract extract;
  std::string image;
  {
    const KelvoDisc::Image built = KelvoDisc::Build(Describe(&extract));
    const char* base = std::getenv("TMPDIR");
    const std::string folder = base != nullptr && *base ? base : "/tmp";
    struct statvfs room;
    // Room for the image and as much again for everything else on the machine.
    if (statvfs(folder.c_str(), &room) != 0 ||
        uint64_t(room.f_bavail) * room.f_frsize < 2 * built.bytes.size()) {
      std::fprintf(stderr, "SamplerExtractBench: not enough room in %s for a %zu MiB image\n",
                   folder.c_str(), built.bytes.size() >> 20);
      return 1;
    }
    image = folder + "/kelvo-extract-bench-" + std::to_string(getpid()) + ".img";
    KelvoDisc::WritePlainImage(built.bytes, image);
    std::printf("SamplerExtractBench: %zu files, %.0f MiB of contents on a %.0f MiB disc\n",
                extract.paths.size(), extract.bytes / 1048576.0, built.bytes.size() / 1048576.0);
  }

  const char letter = FreeLetter();
  bool ok = letter != '\0' && Kelvo::Host::AddCDDrive(letter) &&
            Kelvo::Host::InsertDisc(letter, image.c_str());
  Kelvo::Host::DispatchDeviceChanges();
  const std::string root = std::string("/DRUX_") + letter + "/";
  const std::string cat = "cat '" + image + "' > /dev/null";
  std::vector<uint8_t> buffer(kBuffer);
  if (!ok || ExtractAll(root, extract, &buffer) != extract.bytes) {
    std::fprintf(stderr, "SamplerExtractBench: the disc could not be read whole\n");
    ok = false;
  }
  if (ok) {
    std::vector<double> kelvo, reference, ratio;
    for (int i = 0; i < kRounds && ok; ++i) {
      double k = 0, r = 0;
      // The first side alternates, as in KelvoBench::PairedMedians.
      for (int side = 0; side < 2 && ok; ++side) {
        ok = StartFromMedium(image, letter);
        if (!ok) break;
        if ((side == 0) == (i % 2 == 0)) {
          k = KelvoBench::SecondsOf([&] { ExtractAll(root, extract, &buffer); });
        } else {
          r = KelvoBench::SecondsOf([&] {
            if (std::system(cat.c_str()) != 0) std::fprintf(stderr, "cat failed\n");
          });
        }
      }
      kelvo.push_back(k);
      reference.push_back(r);
      ratio.push_back(k / r);
    }
    if (!ok) {
      std::fprintf(stderr, "SamplerExtractBench: cannot drop the image from the page cache\n");
    } else {
      auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
      };
      ok = KelvoBench::Report("SamplerExtractBench", "cold: open+read all / cat", median(ratio),
                              true, 2.0);
      std::printf("  kelvo %.3f s, cat %.3f s (medians of %d paired rounds from the medium)\n",
                  median(kelvo), median(reference), kRounds);
    }
  }
  if (letter != '\0') {
    Kelvo::Host::EjectDisc(letter);
    Kelvo::Host::Unmount(letter);
    Kelvo::Host::DispatchDeviceChanges();
  }
  unlink(image.c_str());
  return ok ? 0 : 1;
}
