// Cold extraction of a whole built disc of more than 500 MiB, as users do it: one Copy of the
// disc's root and one Paste into a host folder, against cp(1) of the image into the same
// folder, which reads the same bytes from the medium and writes as many. Beside it, for
// information, cat(1) of the image, which only reads, and every file opened through
// FString::Open and read to its end with a 64 KiB buffer. Every run of every side starts from
// the medium (see ColdCache.h) and follows an untimed run of its own on a twin of the image (a
// run on the image itself would leave it in the virtual machine host's cache, and the timed run
// would not read from the medium); the sides take turns going first. Most files are scattered over
// their partition, every third one is stored in one run.
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "BenchDrives.h"
#include "BenchPrograms.h"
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
constexpr int kRounds = 9;

namespace fs = std::filesystem;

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

// One Copy of the disc's root and one Paste into the host folder `out`; whether every file
// arrived whole, of its size.
bool PasteAll(const std::string& root, const std::string& out, const std::string& outFolder,
              const Extract& extract) {
  return KelvoBench::PasteAll(root, out, outFolder) == extract.bytes;
}

// Everything written so far goes to the disc first, so that no side pays for another's
// writeback; then the image leaves every cache.
bool StartFromMedium(const std::string& image, char letter) {
  sync();
  return KelvoBench::ClearDriveCache(letter) && KelvoBench::DropFromPageCache(image.c_str());
}

}  // namespace

int main() {
  Extract extract;
  const char* base = std::getenv("TMPDIR");
  std::string folder =
      std::string(base != nullptr && *base ? base : "/tmp") + "/kelvo-cold-extract-XXXXXX";
  if (mkdtemp(&folder[0]) == nullptr) return 1;
  const std::string image = folder + "/disc.img";
  const std::string twin = folder + "/twin.img";
  const std::string outFolder = folder + "/out";
  bool ok = true;
  {
    const KelvoDisc::Image built = KelvoDisc::Build(Describe(&extract));
    struct statvfs room;
    // Room for the image and its twin, the files pasted and as much again for everything else.
    if (statvfs(folder.c_str(), &room) != 0 ||
        uint64_t(room.f_bavail) * room.f_frsize < 5 * built.bytes.size()) {
      std::fprintf(stderr, "SamplerExtractBench: not enough room in %s for a %zu MiB image\n",
                   folder.c_str(), built.bytes.size() >> 20);
      ok = false;
    } else {
      KelvoDisc::WritePlainImage(built.bytes, image);
      KelvoDisc::WritePlainImage(built.bytes, twin);
      std::printf("SamplerExtractBench: %zu files, %.0f MiB of contents on a %.0f MiB disc\n",
                  extract.paths.size(), extract.bytes / 1048576.0, built.bytes.size() / 1048576.0);
    }
  }

  const char letter = ok ? KelvoBench::FreeLetter('Z') : '\0';
  ok = letter != '\0' && Kelvo::Host::AddCDDrive(letter) &&
       Kelvo::Host::InsertDisc(letter, image.c_str());
  const char twinLetter = ok ? KelvoBench::FreeLetter(char(letter - 1)) : '\0';
  ok = ok && twinLetter != '\0' && Kelvo::Host::AddCDDrive(twinLetter) &&
       Kelvo::Host::InsertDisc(twinLetter, twin.c_str());
  const char host = ok ? KelvoBench::FreeLetter(char(twinLetter - 1)) : '\0';
  ok = ok && host != '\0' && Kelvo::Host::MountFolder(host, folder.c_str());
  Kelvo::Host::DispatchDeviceChanges();
  const std::string root = std::string("/DRUX_") + letter + "/";
  const std::string twinRoot = std::string("/DRUX_") + twinLetter + "/";
  const std::string out = std::string(1, host) + ":\\out\\";
  const std::string imageCopy = outFolder + ".img";
  auto clean = [&] {
    std::error_code ignored;
    fs::remove_all(outFolder, ignored);
    fs::remove(imageCopy, ignored);
  };
  std::vector<uint8_t> buffer(kBuffer);
  // Checked on the twin, which holds the same bytes: the image itself is read only timed.
  if (ok && (ExtractAll(twinRoot, extract, &buffer) != extract.bytes ||
             !PasteAll(twinRoot, out, outFolder, extract))) {
    std::fprintf(stderr, "SamplerExtractBench: the disc could not be read whole\n");
    ok = false;
  }
  if (ok) {
    // Each run leaves the next one a clean folder and both images on the medium alone.
    auto reset = [&] {
      clean();
      if (!StartFromMedium(image, letter) || !StartFromMedium(twin, twinLetter)) {
        std::fprintf(stderr, "SamplerExtractBench: cannot drop the image from the page cache\n");
        ok = false;
      }
    };
    auto paste = [&](const std::string& from) {
      return [&, from] { ok = PasteAll(from, out, outFolder, extract) && ok; };
    };
    auto read = [&](const std::string& from) {
      return [&, from] { ok = ExtractAll(from, extract, &buffer) == extract.bytes && ok; };
    };
    auto tool = [&](std::vector<std::string> argv) {
      return [&, argv] { ok = KelvoBench::Succeeds(argv) && ok; };
    };
    const std::vector<KelvoBench::Side> sides = {
        {"Copy+Paste", paste(root), reset, nullptr, paste(twinRoot)},
        {"open+read", read(root), reset, nullptr, read(twinRoot)},
        {"cp", tool({"cp", image, imageCopy}), reset, nullptr, tool({"cp", twin, imageCopy})},
        {"cat", tool({"cat", image}), reset, nullptr, tool({"cat", twin})},
    };
    reset();
    const auto times = KelvoBench::TimeRounds(kRounds, sides, true);
    if (ok) {
      std::printf("%-44s %-28s ratio %6.3f   (for information)\n", "SamplerExtractBench",
                  "cold: open+read all / cat", KelvoBench::RatioSpread(times[1], times[3]).median);
      std::printf("%-44s %-28s ratio %6.3f   (for information: cat only reads)\n",
                  "SamplerExtractBench", "cold: Copy+Paste / cat",
                  KelvoBench::RatioSpread(times[0], times[3]).median);
      ok = KelvoBench::ReportSpread("SamplerExtractBench", "cold: Copy+Paste / cp image",
                                    KelvoBench::RatioSpread(times[0], times[2]), true, 1.30,
                                    times[0].size());
      std::printf(
          "  medians from the medium: Copy+Paste %.3f s, open+read %.3f s, cp %.3f s, cat %.3f s\n",
          KelvoBench::SpreadOf(times[0]).median, KelvoBench::SpreadOf(times[1]).median,
          KelvoBench::SpreadOf(times[2]).median, KelvoBench::SpreadOf(times[3]).median);
    } else {
      std::fprintf(stderr, "SamplerExtractBench: a round did not complete\n");
    }
  }
  clean();
  for (const char drive : {letter, twinLetter}) {
    if (drive == '\0') continue;
    Kelvo::Host::EjectDisc(drive);
    Kelvo::Host::Unmount(drive);
  }
  if (host != '\0') Kelvo::Host::Unmount(host);
  Kelvo::Host::DispatchDeviceChanges();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return ok ? 0 : 1;
}
