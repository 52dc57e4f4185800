// Fuzz target: disc images in every format a CD-ROM slot takes (cue, CloneCD, cdrdao, Alcohol,
// Nero, raw-sector ISO, plain), as the named file and the data files it refers to, laid out as
// the input says: built sectors of any form, zeros, FIFOs, folders, device links or nothing.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "disc/ImageFormats.h"
#include "disc/SectorSource.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "platform/posix/Syscalls.h"

namespace {

// The name the descriptor is written under, and the data files the writers lay beside it.
constexpr const char* kExtensions[] = {"cue", "ccd", "toc", "mds", "nrg", "iso", "img", "bin"};
constexpr const char* kDataFiles[] = {"disc.bin", "disc.img", "disc.sub", "disc.mdf"};
constexpr uint32_t kMaxDataBytes = 2 * 1024 * 1024;

// A small sampler disc laid out in every sector form, for data files to be cut from.
const std::vector<uint8_t>& Laid(int form) {
  static const std::vector<std::vector<uint8_t>> forms = [] {
    KelvoDisc::Disc disc;
    disc.partitions.resize(1);
    disc.partitions[0].volumes.push_back(
        KelvoDisc::Volume("KIT", {KelvoDisc::File("KICK", 'S', std::vector<uint8_t>(20000, 3))}));
    const std::vector<uint8_t> bytes = KelvoDisc::Build(disc).bytes;
    std::vector<std::vector<uint8_t>> laid;
    for (KelvoDisc::SectorForm sectors :
         {KelvoDisc::SectorForm::Plain, KelvoDisc::SectorForm::Mode1Raw,
          KelvoDisc::SectorForm::Mode2Form1Raw, KelvoDisc::SectorForm::Mode2Form1}) {
      laid.push_back(KelvoDisc::LaySectors(bytes, sectors));
    }
    return laid;
  }();
  return forms[size_t(form)];
}

// The first `size` bytes of `data`, then zeros up to `length` (a hole, which reads as zeros
// without the harness writing them).
void WriteAll(const std::string& path, const uint8_t* data, size_t size, size_t length) {
  const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return;  // a name laid already keeps what it is
  if (size > 0 && write(fd, data, size) != ssize_t(size)) std::abort();
  if (length > size && ftruncate(fd, off_t(length)) != 0) std::abort();
  close(fd);
}

void Lay(const std::string& path, uint8_t kind, uint32_t bytes) {
  switch (kind % 9) {
    case 0: {
      const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        if (ftruncate(fd, off_t(bytes)) != 0) {
          // Left short: the opener must refuse it.
        }
        close(fd);
      }
      break;
    }
    case 1:
    case 2:
    case 3:
    case 4: {
      // Whole built sectors as long as there are, then zeros.
      const std::vector<uint8_t>& laid = Laid(kind % 9 - 1);
      WriteAll(path, laid.data(), std::min<size_t>(bytes, laid.size()), bytes);
      break;
    }
    case 5:
      mkfifo(path.c_str(), 0600);
      break;
    case 6:
      mkdir(path.c_str(), 0700);
      break;
    case 7:
      if (symlink("/dev/zero", path.c_str()) != 0) {
        // Left missing.
      }
      break;
    default:
      break;  // missing
  }
}

constexpr int kReads = 8;

// Where the reads go: positions picked by the input, whatever the disc's size.
struct Reads {
  uint32_t sector[kReads];
  uint32_t count[kReads];
  uint32_t offset[kReads];
  uint32_t length[kReads];
};

void CheckSource(Kelvo::SectorSource& source, const Reads& reads) {
  Kelvo::Toc toc{};
  KELVO_FUZZ_CHECK(source.ReadToc(&toc), "no table of contents");
  KELVO_FUZZ_CHECK(toc.firstTrack >= 1 && toc.lastTrack >= toc.firstTrack && toc.lastTrack <= 99,
                   "tracks %d..%d", toc.firstTrack, toc.lastTrack);
  const uint64_t sectors = source.SectorCount();
  KELVO_FUZZ_CHECK(toc.leadOutLba == sectors, "lead-out %u of %llu sectors", toc.leadOutLba,
                   static_cast<unsigned long long>(sectors));
  for (int t = 0; t <= toc.lastTrack - toc.firstTrack; ++t) {
    KELVO_FUZZ_CHECK(toc.tracks[t].startLba <= sectors, "track %d starts past the disc", t);
  }
  static uint8_t buffer[8 * Kelvo::kUserSectorSize];
  KELVO_FUZZ_CHECK(!source.ReadSectors(sectors, 1, buffer), "a read past the end");
  KELVO_FUZZ_CHECK(!source.ReadBytes(source.ByteSize(), 1, buffer), "a byte past the end");
  for (int i = 0; i < kReads && sectors > 0; ++i) {
    source.ReadSectors(reads.sector[i] % sectors, 1 + reads.count[i] % 8, buffer);
    source.ReadBytes(reads.offset[i] % source.ByteSize(), 1 + reads.length[i] % sizeof buffer,
                     buffer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The integers come from the input's end; the named file is what comes before them.
  const char* extension = kExtensions[input.ConsumeIntegralInRange<size_t>(0, 7)];
  uint8_t kinds[4];
  uint32_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    kinds[i] = input.ConsumeIntegral<uint8_t>();
    bytes[i] = input.ConsumeIntegralInRange<uint32_t>(0, kMaxDataBytes);
  }
  Reads reads;
  for (int i = 0; i < kReads; ++i) {
    reads.sector[i] = input.ConsumeIntegral<uint32_t>();
    reads.count[i] = input.ConsumeIntegral<uint8_t>();
    reads.offset[i] = input.ConsumeIntegral<uint32_t>();
    reads.length[i] = input.ConsumeIntegral<uint16_t>();
  }
  const std::vector<uint8_t> named = input.ConsumeBytes<uint8_t>(input.remaining_bytes());

  const std::string& folder = KelvoFuzz::ScratchFolder();
  KelvoFuzz::EmptyFolder(folder);
  const std::string path = folder + "/disc." + extension;
  WriteAll(path, named.data(), named.size(), named.size());
  for (int i = 0; i < 4; ++i) Lay(folder + "/" + kDataFiles[i], kinds[i], bytes[i]);

  const Kelvo::Sys::Table& calls = Kelvo::Sys::Calls();
  (void)Kelvo::ImageFormatName(calls, path.c_str());
  Kelvo::Status why;
  auto source = Kelvo::SectorSource::Open(calls, path.c_str(), false, &why);
  KELVO_FUZZ_CHECK((source != nullptr) == why.Ok(), "a source and its status disagree: %s",
                   why.Text());
  if (source != nullptr) CheckSource(*source, reads);
  return 0;
}
