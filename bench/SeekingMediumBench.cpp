// Extraction from a medium that seeks as a CD-ROM drive does: 80 ms for a read that starts more
// than 64 KiB from where the last one ended, 7 MB/s. The medium is the tests' damaged medium
// (a loop device over a FUSE file) without damage, holding a built disc of over 200 MiB of
// samples, most of them scattered block by block over their partition, so that directory order
// is far from disc order. Copy + Paste of the disc's root into a host folder, through the
// library's drive path (Host::AddCDDrive with the device), against dd of the sectors the layout
// and the files use, in disc order: found with WalkDruxLayout, coalesced into runs, one dd with
// direct reads per run. Each paste follows an untimed one from the medium at full speed (it
// writes: see TimeRounds), every run starts with the drive's cache empty, and the sides take
// turns going first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "BenchDrives.h"
#include "BenchPrograms.h"
#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "kelvo/DiscSectors.h"
#include "kelvo/kelvo.h"
#include "support/DamagedMedium.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSector = 2048;
constexpr int kPartitions = 2;
constexpr int kVolumes = 4;
constexpr int kFiles = 14;
constexpr size_t kFileSize = 2000000;  // 2 × 4 × 14 files of 2 MB: 214 MiB of samples
constexpr auto kSeek = std::chrono::milliseconds(80);
constexpr uint64_t kNearBytes = 64 * 1024;
constexpr double kBytesPerSecond = 7e6;
constexpr int kRounds = 3;

void Check(bool ok, const char* what) { KelvoBench::Check(ok, "SeekingMediumBench", what); }

// Two partitions of scattered samples, every third one stored in one run of blocks.
KelvoDisc::Disc DescribeDisc() {
  KelvoDisc::Disc disc;
  uint32_t seed = 3;
  for (int p = 0; p < kPartitions; ++p) {
    KelvoDisc::Partition partition;
    KelvoBench::AddSampleVolumes(&partition, kVolumes, kFiles, kFileSize, &seed);
    int serial = 0;
    for (KelvoDisc::Volume& volume : partition.volumes) {
      for (KelvoDisc::File& file : volume.files) {
        if (serial++ % 3 == 0) file.chain = KelvoDisc::Chain::Sequential;
      }
    }
    disc.partitions.push_back(std::move(partition));
  }
  return disc;
}

// The walk's reads, straight from the device; and the sectors its places use.
struct Used {
  int fd = -1;
  std::vector<uint8_t> buffer;  // one sector, page-aligned for direct reads
  uint8_t* sector = nullptr;
  std::vector<bool> sectors;
};

bool ReadSector(void* context, uint32_t sector, uint8_t* out) {
  auto& used = *static_cast<Used*>(context);
  if (pread(used.fd, used.sector, kSector, off_t(sector) * kSector) != ssize_t(kSector)) {
    return false;
  }
  std::memcpy(out, used.sector, kSector);
  return true;
}

void MarkPlace(void* context, const Kelvo::DruxPlace& place) {
  auto& used = *static_cast<Used*>(context);
  for (int r = 0; r < place.runCount; ++r) {
    const Kelvo::DruxSectorRun& run = place.runs[r];
    for (uint32_t s = run.first; s < run.first + run.count && s < used.sectors.size(); ++s) {
      used.sectors[s] = true;
    }
  }
}

// The sectors the layout and the files of the disc on `device` use, as runs in disc order.
std::vector<Kelvo::DruxSectorRun> UsedRuns(const std::string& device, uint32_t sectorCount) {
  Used used;
  used.fd = open(device.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  Check(used.fd >= 0, "opening the device");
  used.buffer.resize(2 * 4096);
  used.sector =
      used.buffer.data() + (4096 - reinterpret_cast<uintptr_t>(used.buffer.data()) % 4096);
  used.sectors.assign(sectorCount, false);
  const bool walked = Kelvo::WalkDruxLayout(sectorCount, &ReadSector, &MarkPlace, &used);
  close(used.fd);
  Check(walked, "the walk of the layout");
  std::vector<Kelvo::DruxSectorRun> runs;
  for (uint32_t s = 0; s < sectorCount; ++s) {
    if (!used.sectors[s]) continue;
    if (!runs.empty() && runs.back().first + runs.back().count == s) {
      ++runs.back().count;
    } else {
      runs.push_back(Kelvo::DruxSectorRun{s, 1});
    }
  }
  return runs;
}

}  // namespace

int main() {
  const KelvoDisc::Image image = KelvoDisc::Build(DescribeDisc());
  const uint64_t contents = uint64_t(image.files.size()) * kFileSize;
  KelvoTest::DamagedMedium medium(image.bytes);
  if (!medium.Ready()) {
    std::printf("SeekingMediumBench: skipped (%s)\n", medium.Why().c_str());
    return 0;
  }
  const std::vector<Kelvo::DruxSectorRun> runs = UsedRuns(medium.Device(), medium.Sectors());
  uint64_t usedSectors = 0;
  for (const Kelvo::DruxSectorRun& run : runs) usedSectors += run.count;
  std::printf(
      "SeekingMediumBench: %zu files, %.0f MiB of samples on a %.0f MiB disc; %zu runs "
      "of used sectors, %.0f MiB\n",
      image.files.size(), double(contents) / 1048576.0, image.bytes.size() / 1048576.0, runs.size(),
      double(usedSectors * kSector) / 1048576.0);
  std::fflush(stdout);

  char folderTemplate[] = "/tmp/kelvo-seeking-bench-XXXXXX";
  Check(mkdtemp(folderTemplate) != nullptr, "mkdtemp");
  const std::string folder = folderTemplate;
  const std::string outFolder = folder + "/out";
  const char letter = KelvoBench::FreeLetter('Z');
  Check(letter != '\0' && Kelvo::Host::AddCDDrive(letter, medium.Device().c_str()),
        "a CD-ROM drive for the device");
  const char host = KelvoBench::FreeLetter(char(letter - 1));
  Check(host != '\0' && Kelvo::Host::MountFolder(host, folder.c_str()), "a host folder drive");
  Kelvo::Host::DispatchDeviceChanges();
  const std::string root = std::string("/DRUX_") + letter + "/";
  const std::string out = std::string(1, host) + ":\\out\\";

  auto clean = [&] {
    std::error_code ignored;
    fs::remove_all(outFolder, ignored);
    Check(KelvoBench::ClearDriveCache(letter), "emptying the drive's cache");
  };
  // A run that reads less than the disc's used sectors was served from a cache.
  std::vector<double> pasteSeeks, ddSeeks;
  auto counted = [&](std::vector<double>* seeks, const char* what) {
    Check(medium.SectorsRead() >= usedSectors, what);
    seeks->push_back(double(medium.Seeks()));
  };
  auto paste = [&] {
    Check(KelvoBench::PasteAll(root, out, outFolder) == contents, "Copy+Paste of the disc");
  };
  auto drive = [&](bool seeking) {
    medium.SetDrive(seeking ? std::chrono::microseconds(kSeek) : std::chrono::microseconds(0),
                    kNearBytes, seeking ? kBytesPerSecond : 0);
  };
  auto ddUsed = [&] {
    for (const Kelvo::DruxSectorRun& run : runs) {
      Check(KelvoBench::Succeeds({"dd", "if=" + medium.Device(), "of=/dev/null", "bs=1M",
                                  "iflag=direct,skip_bytes,count_bytes",
                                  "skip=" + std::to_string(uint64_t(run.first) * kSector),
                                  "count=" + std::to_string(uint64_t(run.count) * kSector),
                                  "status=none"}),
            "dd");
    }
  };
  const std::vector<KelvoBench::Side> sides = {
      {"Copy+Paste", paste,
       [&] {
         counted(&pasteSeeks, "the paste reading the disc");
         clean();
       },
       [&] {
         // The untimed run of this writer, from the medium at full speed.
         drive(false);
         paste();
         clean();
         drive(true);
         medium.ResetCounts();
       }},
      {"dd of the used sectors", ddUsed, [&] { counted(&ddSeeks, "dd reading the used sectors"); },
       [&] {
         drive(true);
         medium.ResetCounts();
       }},
  };
  clean();
  // How far each side's reads are from disc order, at full speed, and the drive's time for
  // them. A side that seeks far more than the other would keep a timed round waiting for
  // hours: its figure is then the drive's time, said so, and one timed run of dd shows that a
  // run takes the drive's time.
  drive(false);
  medium.ResetCounts();
  paste();
  const uint64_t pasteProbe = medium.Seeks();
  const uint64_t pasteBytes = medium.SectorsRead() * kSector;
  clean();
  medium.ResetCounts();
  ddUsed();
  const uint64_t ddProbe = medium.Seeks();
  const uint64_t ddBytes = medium.SectorsRead() * kSector;
  auto driveTime = [](uint64_t seeks, uint64_t bytes) {
    return double(seeks) * std::chrono::duration<double>(kSeek).count() +
           double(bytes) / kBytesPerSecond;
  };
  const double pasteModel = driveTime(pasteProbe, pasteBytes);
  const double ddModel = driveTime(ddProbe, ddBytes);
  std::printf(
      "SeekingMediumBench: drive time of the reads: Copy+Paste %.1f s (%llu seeks, %.0f "
      "MiB), dd %.1f s (%llu seeks, %.0f MiB)\n",
      pasteModel, static_cast<unsigned long long>(pasteProbe), pasteBytes / 1048576.0, ddModel,
      static_cast<unsigned long long>(ddProbe), ddBytes / 1048576.0);
  std::fflush(stdout);
  bool met;
  if (pasteModel > 4 * ddModel) {
    drive(true);
    medium.ResetCounts();
    const double ddTimed = KelvoBench::SecondsOf(ddUsed);
    drive(false);
    std::printf(
        "SeekingMediumBench: a timed round would take %.0f min, so the drive's time "
        "counts (dd timed %.1f s, its drive time %.1f s)\n",
        pasteModel / 60, ddTimed, ddModel);
    met = KelvoBench::Report("SeekingMediumBench", "seeking: Paste / dd, drive time",
                             pasteModel / ddModel, true, 1.15);
  } else {
    const auto times = KelvoBench::TimeRounds(kRounds, sides, false);
    drive(false);
    met = KelvoBench::ReportSpread("SeekingMediumBench", "seeking: Copy+Paste / dd used",
                                   KelvoBench::RatioSpread(times[0], times[1]), true, 1.15,
                                   times[0].size());
    std::printf(
        "  medians: Copy+Paste %.2f s with %.0f seeks, dd of %zu runs %.2f s with %.0f seeks\n",
        KelvoBench::SpreadOf(times[0]).median, KelvoBench::SpreadOf(pasteSeeks).median, runs.size(),
        KelvoBench::SpreadOf(times[1]).median, KelvoBench::SpreadOf(ddSeeks).median);
  }
  clean();
  Kelvo::Host::Unmount(host);
  Kelvo::Host::Unmount(letter);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return met ? 0 : 1;
}
