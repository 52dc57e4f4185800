// kelvo image of a damaged disc against GNU ddrescue: a 94 MiB sampler disc, 40% of it used by
// files scattered block by block, with 50 bad sectors spread over it, served by the tests'
// damaged medium (a loop device over a FUSE file). Counted: the sectors each tool asks of the
// medium until every sector of every file has been tried; ddrescue, which knows no files, is
// run over the disc up to the last file sector (copy, trim and scrape, no retries) while kelvo
// image retries each bad sector twice. Also counted: the damaged files kelvo image names
// (ddrescue names none).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "BenchPrograms.h"
#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "support/DamagedMedium.h"

namespace {

constexpr uint32_t kSector = 2048;
constexpr uint32_t kPartitionBlocks = 12000;
constexpr int kVolumes = 4;
constexpr int kFiles = 12;
constexpr size_t kFileSize = 800000;  // 98 blocks: 48 files use 40% of the partition
constexpr int kBadSectors = 50;

KelvoDisc::Disc DescribeDisc() {
  KelvoDisc::Partition partition;
  partition.sizeBlocks = kPartitionBlocks;
  uint32_t seed = 7;
  KelvoBench::AddSampleVolumes(&partition, kVolumes, kFiles, kFileSize, &seed);
  KelvoDisc::Disc disc;
  disc.partitions.push_back(std::move(partition));
  return disc;
}

void Check(bool ok, const char* what) { KelvoBench::Check(ok, "DamagedRescueBench", what); }

}  // namespace

int main() {
  if (KelvoBench::RunProgram({"sh", "-c", "command -v ddrescue"}) != 0) {
    std::printf("DamagedRescueBench: skipped (GNU ddrescue is not installed)\n");
    return 0;
  }
  const KelvoDisc::Disc disc = DescribeDisc();
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  KelvoTest::DamagedMedium medium(image.bytes);
  if (!medium.Ready()) {
    std::printf("DamagedRescueBench: skipped (%s)\n", medium.Why().c_str());
    return 0;
  }
  // The sectors of each file, and the layout's, which stay whole.
  std::vector<std::set<uint32_t>> files;
  uint32_t lastFileSector = 0;
  for (const KelvoDisc::FilePlacement& file : image.files) {
    std::set<uint32_t> sectors;
    for (uint32_t at = 0; at < kFileSize; at += kSector) {
      sectors.insert(uint32_t(image.FileByteOffset(file, at) / kSector));
    }
    lastFileSector = std::max(lastFileSector, *sectors.rbegin());
    files.push_back(std::move(sectors));
  }
  const uint32_t layoutEnd = 4 * 8;  // header, chain table and label lie in the first blocks
  std::set<uint32_t> directories;
  for (uint32_t block : image.directoryBlocks) {
    for (uint32_t s = 0; s < 4; ++s) directories.insert(4 * block + s);
  }
  std::set<uint32_t> bad;
  uint32_t state = 12345;
  while (bad.size() < size_t(kBadSectors)) {
    state = state * 1664525u + 1013904223u;
    const uint32_t sector = layoutEnd + state % (medium.Sectors() - layoutEnd);
    if (!directories.count(sector)) bad.insert(sector);
  }
  for (uint32_t sector : bad) medium.FailSector(sector);
  std::string why;
  Check(medium.Verify(&why), why.c_str());
  int damaged = 0;
  for (const std::set<uint32_t>& sectors : files) {
    for (uint32_t sector : bad) {
      if (sectors.count(sector)) {
        ++damaged;
        break;
      }
    }
  }

  char folderTemplate[] = "/tmp/kelvo-rescue-bench-XXXXXX";
  Check(mkdtemp(folderTemplate) != nullptr, "mkdtemp");
  const std::string folder = folderTemplate;
  const std::string errors = folder + "/kelvo.err";
  medium.ResetCounts();
  Check(KelvoBench::RunProgram({KELVO_TOOL, "-q", "image", medium.Device(), folder + "/k.img",
                                "--map", folder + "/k.map"},
                               "/dev/null", errors.c_str()) == 1,
        "kelvo image (status 1 for a damaged disc)");
  const uint64_t kelvoReads = medium.SectorsRead();
  std::ifstream in(errors);
  int named = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("damaged file") != std::string::npos) ++named;
  }

  medium.ResetCounts();
  const std::string size = std::to_string(uint64_t(lastFileSector + 1) * kSector);
  KelvoBench::RunProgram({"ddrescue", "-q", "-d", "-b", "2048", "-s", size, medium.Device(),
                          folder + "/d.img", folder + "/d.map"});
  const uint64_t ddrescueReads = medium.SectorsRead();
  std::error_code error;
  std::filesystem::remove_all(folder, error);

  std::printf("%-44s sectors read: kelvo image %llu, ddrescue %llu\n", "DamagedRescueBench",
              static_cast<unsigned long long>(kelvoReads),
              static_cast<unsigned long long>(ddrescueReads));
  const bool fewer = KelvoBench::Report("DamagedRescueBench", "sectors read: image / ddrescue",
                                        double(kelvoReads) / double(ddrescueReads), true, 0.50);
  std::printf("%-44s damaged files named by kelvo image: %d of %d (ddrescue names none)\n",
              "DamagedRescueBench", named, damaged);
  const bool namedAll = KelvoBench::Report("DamagedRescueBench", "damaged files named / damaged",
                                           damaged > 0 ? double(named) / damaged : 1.0, false, 1.0);
  return fewer && namedAll ? 0 : 1;
}
