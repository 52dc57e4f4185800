// Warm reads of the largest sample a directory entry can describe (16 MiB - 1 byte) through
// FString::Open and File::Read, side by side with the plainest way to get bytes off the image:
// - stored in one run, plain image: a pread loop over the image with the same buffer;
// - stored in one run, BIN/CUE MODE1/2352: a pread loop over the .bin with the same buffer,
//   delivering as many bytes (raw sectors hold 2048 of every 2352 bytes: the ceiling is 0.87);
// - scattered (no two blocks adjacent), plain image: one pread per block in chain order.
// Every side reads into a buffer of its own, all aligned alike (to a cache line): the kernel's
// copy into a buffer is faster or slower by several percent with its alignment alone.
// Beside BIN/CUE, the ceiling of its one-copy design: a standalone preadv loop that scatters the
// payloads of the same sectors into the same buffer, as the library lays its vectors out; the
// BIN/CUE target is set against it, and the .bin's folio state in the page cache is printed
// beside it, since the ceiling itself moves with it.
// `SamplerReadBench profile KIB TIMES [cue]` only reads the one-run sample from the plain image
// (with `cue`, from the BIN/CUE image) TIMES times through the library with a buffer of KIB KiB,
// for counting instructions under callgrind and system calls under strace.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "PageCacheFolios.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/kelvo.h"

namespace {

constexpr uint32_t kFileSize = KelvoDisc::kMaxFileSize;
constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kRawData = 16;
constexpr int kRounds = 301;
constexpr size_t kBuffers[] = {16 * 1024, 64 * 1024, 1024 * 1024};

// A caller's buffer, starting on a cache line.
class Buffer {
 public:
  explicit Buffer(size_t size) : m_storage(size + kAlign) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(m_storage.data());
    m_data = m_storage.data() + (kAlign - at % kAlign) % kAlign;
    m_size = size;
  }
  uint8_t* data() { return m_data; }
  size_t size() const { return m_size; }

 private:
  static constexpr size_t kAlign = 64;
  std::vector<uint8_t> m_storage;
  uint8_t* m_data;
  size_t m_size;
};

std::vector<uint8_t> Contents(uint32_t seed) {
  std::vector<uint8_t> bytes(kFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + (i >> 13) + seed);
  return bytes;
}

// Whether any two blocks of the chain lie next to each other on the disc.
bool HasNeighbours(const std::vector<uint16_t>& blocks) {
  for (size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i] == blocks[i - 1] + 1 || blocks[i] + 1 == blocks[i - 1]) return true;
  }
  return false;
}

// A disc with RUN, stored in one run of blocks, and SCATTER, no two of whose blocks are
// neighbours (the shuffle is seeded until that holds).
KelvoDisc::Image BuildDisc(const std::vector<uint8_t>& run, const std::vector<uint8_t>& scatter) {
  KelvoDisc::File runFile("RUN", 'S', run);
  runFile.chain = KelvoDisc::Chain::Sequential;
  KelvoDisc::Disc disc;
  disc.partitions.emplace_back();
  disc.partitions[0].volumes.push_back(
      KelvoDisc::Volume("VOL", {runFile, KelvoDisc::File("SCATTER", 'S', scatter)}));
  for (disc.scatterSeed = 1;; ++disc.scatterSeed) {
    KelvoDisc::Image image = KelvoDisc::Build(disc);
    if (!HasNeighbours(image.PlacementOf(0, 0, 1).blocks)) return image;
  }
}

// Reads a whole file through the library into `buffer`, reused for every call; the bytes
// delivered.
size_t ReadThroughKelvo(const std::string& path, Buffer* buffer) {
  Kelvo::File* file = Kelvo::FString(path.c_str()).Open("rb");
  if (!file) return 0;
  size_t total = 0;
  for (long n; (n = file->Read(long(buffer->size()), buffer->data())) > 0;) total += size_t(n);
  file->Close();
  return total;
}

// The whole file through the library into one buffer, to check the bytes.
bool ReadsExactly(const std::string& path, size_t piece, const std::vector<uint8_t>& expected) {
  Kelvo::File* file = Kelvo::FString(path.c_str()).Open("rb");
  if (!file) return false;
  std::vector<uint8_t> all(expected.size() + 1);
  size_t total = 0;
  for (long n; total < all.size() && (n = file->Read(long(std::min(piece, all.size() - total)),
                                                     all.data() + total)) > 0;) {
    total += size_t(n);
  }
  file->Close();
  return total == expected.size() && std::equal(expected.begin(), expected.end(), all.begin());
}

// `size` bytes of the file from byte `from` on, with `buffer`-sized preads.
size_t PreadLoop(int fd, uint64_t from, size_t size, Buffer* buffer) {
  size_t total = 0;
  while (total < size) {
    const size_t n = std::min(buffer->size(), size - total);
    if (pread(fd, buffer->data(), n, off_t(from + total)) != ssize_t(n)) return 0;
    total += n;
  }
  return total;
}

// Every block of a placed file, one pread each in chain order, into `buffer` in turn.
size_t PreadBlocks(int fd, const KelvoDisc::Image& image, const KelvoDisc::FilePlacement& file,
                   Buffer* buffer) {
  size_t total = 0;
  size_t into = 0;
  while (total < kFileSize) {
    const size_t n = std::min<size_t>(KelvoDisc::kBlockSize, kFileSize - total);
    if (into + n > buffer->size()) into = 0;
    const uint64_t at = image.FileByteOffset(file, uint32_t(total));
    if (pread(fd, buffer->data() + into, n, off_t(at)) != ssize_t(n)) return 0;
    into += n;
    total += n;
  }
  return total;
}

// `size` payload bytes of the raw sectors whose first payload starts at `from`, with
// `buffer`-sized requests, each one preadv: a vector per sector takes its payload and the bytes
// up to the next payload, which the next vector overwrites; the last sector's tail is not read.
size_t PreadvPayloads(int fd, uint64_t from, size_t size, Buffer* buffer) {
  constexpr size_t kPayload = KelvoDisc::kSectorSize;
  constexpr int kMaxVectors = 1024;
  iovec vectors[kMaxVectors];
  size_t total = 0;
  while (total < size) {
    const size_t n = std::min(buffer->size(), size - total);
    uint64_t at = from + total / kPayload * kRawSector;
    for (size_t done = 0; done < n;) {
      int count = 0;
      size_t bytes = 0;
      for (; count < kMaxVectors && done < n; ++count) {
        const size_t take = std::min(kPayload, n - done);
        const bool last = done + take == n || count + 1 == kMaxVectors;
        vectors[count] = iovec{buffer->data() + done, last ? take : take + (kRawSector - kPayload)};
        bytes += vectors[count].iov_len;
        done += take;
      }
      if (preadv(fd, vectors, count, off_t(at)) != ssize_t(bytes)) return 0;
      at += uint64_t(count) * kRawSector;
    }
    total += n;
  }
  return total;
}

bool InsertInto(char letter, const std::string& image) {
  const bool inserted = Kelvo::Host::InsertDisc(letter, image.c_str());
  Kelvo::Host::DispatchDeviceChanges();
  if (!inserted) std::fprintf(stderr, "SamplerReadBench: cannot insert %s\n", image.c_str());
  return inserted;
}

using Reference = std::function<size_t(Buffer*)>;

// Times one case at one buffer size and prints its line; answers whether the target (none when
// negative) was met. With a `ceiling` (a standalone loop of the library's own design), the
// target is set against the ceiling rather than the reference, whose ratio is then printed for
// information beside the ceiling's own.
bool Compare(const char* what, size_t bufferSize, double target, const std::string& path,
             const std::vector<uint8_t>& expected, const Reference& reference,
             const Reference& ceiling = nullptr) {
  Buffer buffer(bufferSize), referenceBuffer(bufferSize);
  if (!ReadsExactly(path, bufferSize, expected) || reference(&referenceBuffer) != kFileSize) {
    std::fprintf(stderr, "SamplerReadBench: %s: the two sides did not both read the sample\n",
                 what);
    return false;
  }
  ReadThroughKelvo(path, &buffer);  // warm: the image's pages and the drive's cache
  const KelvoBench::Medians m = KelvoBench::PairedMedians(
      kRounds, [&] { ReadThroughKelvo(path, &buffer); }, [&] { reference(&referenceBuffer); });
  char label[64];
  std::snprintf(label, sizeof label, "%s, %zu KiB", what, bufferSize / 1024);
  // Throughput ratio: the same bytes, so the inverse of the time ratio.
  bool met = true;
  if (target >= 0 && !ceiling) {
    met = KelvoBench::Report("SamplerReadBench", label, 1 / m.ratio, false, target);
  } else {
    std::printf("%-44s %-28s ratio %6.3f   (%s)\n", "SamplerReadBench", label, 1 / m.ratio,
                ceiling ? "to pread, for information" : "no target");
  }
  std::printf("  kelvo %.3f ms, reference %.3f ms (medians of %d paired rounds)\n", m.kelvo * 1e3,
              m.reference * 1e3, kRounds);
  if (!ceiling) return met;
  Buffer ceilingBuffer(bufferSize);
  // The buffer holds the last piece read.
  const size_t lastPiece = (kFileSize - 1) / bufferSize * bufferSize;
  if (ceiling(&ceilingBuffer) != kFileSize ||
      !std::equal(expected.begin() + lastPiece, expected.end(), ceilingBuffer.data())) {
    std::fprintf(stderr, "SamplerReadBench: %s: the ceiling loop did not read the sample\n", what);
    return false;
  }
  // The library against the ceiling in rounds of their own, paired as every other side.
  const KelvoBench::Medians c = KelvoBench::PairedMedians(
      kRounds, [&] { ReadThroughKelvo(path, &buffer); }, [&] { ceiling(&ceilingBuffer); });
  std::printf("  ceiling: standalone preadv %.3f ms; kelvo %.3f ms beside it\n", c.reference * 1e3,
              c.kelvo * 1e3);
  std::snprintf(label, sizeof label, "%s, %zu KiB, to preadv", what, bufferSize / 1024);
  if (target >= 0) {
    met = KelvoBench::Report("SamplerReadBench", label, 1 / c.ratio, false, target);
  } else {
    std::printf("%-44s %-28s ratio %6.3f   (no target)\n", "SamplerReadBench", label, 1 / c.ratio);
  }
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const bool profile = (argc == 4 || (argc == 5 && std::strcmp(argv[4], "cue") == 0)) &&
                       std::strcmp(argv[1], "profile") == 0;
  if (argc != 1 && !profile) {
    std::fprintf(stderr, "usage: SamplerReadBench [profile KIB TIMES [cue]]\n");
    return 2;
  }
  const std::vector<uint8_t> runBytes = Contents(0);
  const std::vector<uint8_t> scatterBytes = Contents(77);
  const KelvoDisc::Image image = BuildDisc(runBytes, scatterBytes);
  const KelvoDisc::FilePlacement& run = image.PlacementOf(0, 0, 0);
  const KelvoDisc::FilePlacement& scatter = image.PlacementOf(0, 0, 1);

  char folderTemplate[] = "/tmp/kelvo-read-bench-XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  KelvoDisc::WritePlainImage(image.bytes, folder + "/disc.img");
  KelvoDisc::WriteBinCue(image.bytes, folder + "/disc.cue");
  const int plainFd = open((folder + "/disc.img").c_str(), O_RDONLY);
  const int binFd = open((folder + "/disc.bin").c_str(), O_RDONLY);

  char letter = 0;
  for (char c = 'Z'; c >= 'D' && !letter; --c) {
    if (Kelvo::Host::AddCDDrive(c)) letter = c;
  }
  const bool ready = letter != 0 && plainFd >= 0 && binFd >= 0;
  bool ok = ready;
  const std::string drive = std::string("/DRUX_") + letter + "/A/VOL/";
  const uint64_t runStart = image.FileByteOffset(run, 0);
  if (profile) {
    Buffer buffer(size_t(std::atol(argv[2])) * 1024);
    const long times = std::atol(argv[3]);
    const std::string medium = folder + (argc == 5 ? "/disc.cue" : "/disc.img");
    ok = ready && buffer.size() > 0 && InsertInto(letter, medium);
    for (long i = 0; ok && i < times; ++i)
      ok = ReadThroughKelvo(drive + "RUN.S", &buffer) == kFileSize;
  } else if (ready && InsertInto(letter, folder + "/disc.img")) {
    for (size_t size : kBuffers) {
      ok = Compare("one run, plain image", size, 0.95, drive + "RUN.S", runBytes,
                   [&](Buffer* b) { return PreadLoop(plainFd, runStart, kFileSize, b); }) &&
           ok;
    }
    for (size_t size : kBuffers) {
      ok = Compare("scattered, plain image", size, 0.90, drive + "SCATTER.S", scatterBytes,
                   [&](Buffer* b) { return PreadBlocks(plainFd, image, scatter, b); }) &&
           ok;
    }
  } else {
    ok = false;
  }
  Kelvo::Host::EjectDisc(letter);
  if (profile) {
    // Only the one medium is read.
  } else if (ready && InsertInto(letter, folder + "/disc.cue")) {
    const uint64_t rawStart = runStart / KelvoDisc::kSectorSize * kRawSector + kRawData;
    std::printf("  page cache of the .bin: folios of %s\n",
                KelvoBench::FolioState((folder + "/disc.bin").c_str()).c_str());
    for (size_t size : kBuffers) {
      // The target holds from 64 KiB on, against the ceiling.
      ok = Compare(
               "one run, BIN/CUE MODE1/2352", size, size >= 64 * 1024 ? 0.97 : -1, drive + "RUN.S",
               runBytes, [&](Buffer* b) { return PreadLoop(binFd, rawStart, kFileSize, b); },
               [&](Buffer* b) { return PreadvPayloads(binFd, rawStart, kFileSize, b); }) &&
           ok;
    }
  } else {
    ok = false;
  }
  if (letter) {
    Kelvo::Host::EjectDisc(letter);
    Kelvo::Host::Unmount(letter);
    Kelvo::Host::DispatchDeviceChanges();
  }
  if (plainFd >= 0) close(plainFd);
  if (binFd >= 0) close(binFd);
  for (const char* name : {"/disc.img", "/disc.bin", "/disc.cue"}) unlink((folder + name).c_str());
  rmdir(folder.c_str());
  return ok ? 0 : 1;
}
