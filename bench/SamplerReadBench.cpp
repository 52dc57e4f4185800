// Sequential reading of the largest sample a directory entry can describe (16 MiB - 1 byte),
// through FString::Open and File::Read in 16384-byte chunks, against a pread loop over the
// same bytes of the image file; once for a plain image and once for a MODE1/2352 BIN/CUE.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/kelvo.h"

namespace {

constexpr uint32_t kFileSize = KelvoDisc::kMaxFileSize;
constexpr size_t kChunk = 16384;
constexpr uint32_t kRawSector = 2352;
constexpr uint32_t kRawData = 16;
constexpr int kRounds = 7;

std::vector<uint8_t> Contents() {
  std::vector<uint8_t> bytes(kFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + (i >> 13));
  return bytes;
}

// Reads the whole sample through the library; answers the bytes delivered.
size_t ReadThroughKelvo(const char* path, std::vector<uint8_t>* out) {
  Kelvo::File* file = Kelvo::FString(path).Open("rb");
  if (!file) return 0;
  size_t total = 0;
  for (long n; (n = file->Read(long(kChunk), out->data() + total)) > 0;) total += size_t(n);
  file->Close();
  return total;
}

// The references follow the file's chain block by block, as any reader of the disc format
// must: one pread per 8192-byte block at the block's place in the image. The bench file's
// chain is sequential, so together they are a straight read of the image.
struct Reference {
  int fd;
  const KelvoDisc::Image* image;
  const KelvoDisc::FilePlacement* file;
  bool raw;  // the image file holds raw 2352-byte sectors
};

size_t ReadReference(const Reference& ref, std::vector<uint8_t>* out) {
  const size_t sectorsPerBlock = KelvoDisc::kSectorsPerBlock;
  std::vector<uint8_t> raw(sectorsPerBlock * kRawSector);
  size_t total = 0;
  while (total < kFileSize) {
    size_t n = std::min<size_t>(KelvoDisc::kBlockSize, kFileSize - total);
    uint64_t at = ref.image->FileByteOffset(*ref.file, uint32_t(total));
    if (!ref.raw) {
      if (pread(ref.fd, out->data() + total, n, off_t(at)) != ssize_t(n)) return 0;
    } else {
      size_t sectors = (n + KelvoDisc::kSectorSize - 1) / KelvoDisc::kSectorSize;
      uint64_t sector = at / KelvoDisc::kSectorSize;
      if (pread(ref.fd, raw.data(), sectors * kRawSector, off_t(sector * kRawSector)) !=
          ssize_t(sectors * kRawSector)) {
        return 0;
      }
      for (size_t s = 0; s < sectors; ++s) {
        size_t part = std::min<size_t>(KelvoDisc::kSectorSize, n - s * KelvoDisc::kSectorSize);
        std::memcpy(out->data() + total + s * KelvoDisc::kSectorSize,
                    raw.data() + s * kRawSector + kRawData, part);
      }
    }
    total += n;
  }
  return total;
}

// Inserts `image` into drive `letter`, times both sides and prints the ratio of throughputs.
bool RunForm(const char* name, char letter, const std::string& image, const std::string& data,
             const KelvoDisc::Image& built, bool raw, const std::vector<uint8_t>& expected) {
  if (!Kelvo::Host::InsertDisc(letter, image.c_str())) {
    std::fprintf(stderr, "%s: cannot insert %s\n", name, image.c_str());
    return false;
  }
  Kelvo::Host::DispatchDeviceChanges();
  std::string path = std::string("/DRUX_") + letter + "/A/VOL/NAME.S";
  int fd = open(data.c_str(), O_RDONLY);
  std::vector<uint8_t> kelvo(kFileSize), reference(kFileSize);
  const Reference ref{fd, &built, &built.PlacementOf(0, 0, 0), raw};
  bool ok = fd >= 0 && ReadThroughKelvo(path.c_str(), &kelvo) == kFileSize && kelvo == expected &&
            ReadReference(ref, &reference) == kFileSize && reference == expected;
  if (!ok) {
    std::fprintf(stderr, "%s: the two sides did not both read the sample\n", name);
  } else {
    KelvoBench::Pair best = KelvoBench::BestOf(
        kRounds, [&] { ReadThroughKelvo(path.c_str(), &kelvo); },
        [&] { ReadReference(ref, &reference); });
    // Throughput ratio: the same bytes, so the inverse ratio of the times.
    ok = KelvoBench::Report("SamplerReadBench", name, best.reference / best.kelvo, false, 0.85);
  }
  if (fd >= 0) close(fd);
  Kelvo::Host::EjectDisc(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return ok;
}

}  // namespace

int main() {
  const std::vector<uint8_t> contents = Contents();
  KelvoDisc::File sample("NAME", 'S', contents);
  sample.chain = KelvoDisc::Chain::Sequential;
  KelvoDisc::Disc disc;
  disc.partitions.emplace_back();
  disc.partitions[0].volumes.push_back(KelvoDisc::Volume("VOL", {sample}));
  KelvoDisc::Image image = KelvoDisc::Build(disc);

  char folderTemplate[] = "/tmp/kelvo-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  KelvoDisc::WritePlainImage(image.bytes, folder + "/disc.img");
  KelvoDisc::WriteBinCue(image.bytes, folder + "/disc.cue");

  char letter = 0;
  for (char c = 'Z'; c >= 'D' && !letter; --c) {
    if (Kelvo::Host::AddCDDrive(c)) letter = c;
  }
  bool ok = letter != 0;
  if (ok) {
    ok = RunForm("plain image", letter, folder + "/disc.img", folder + "/disc.img", image, false,
                 contents);
    ok = RunForm("BIN/CUE MODE1/2352", letter, folder + "/disc.cue", folder + "/disc.bin", image,
                 true, contents) &&
         ok;
    Kelvo::Host::Unmount(letter);
  }
  for (const char* name : {"/disc.img", "/disc.bin", "/disc.cue"}) unlink((folder + name).c_str());
  rmdir(folder.c_str());
  return ok ? 0 : 1;
}
