// Fuzz target: cue sheets through the parser, then through the BIN/CUE reader with the files
// they name laid out as regular files of any length, FIFOs, folders, device links or nothing.
// Nothing may hang; an opened source keeps its contents table and reads inside its disc.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "disc/CueSheet.h"
#include "disc/SectorSource.h"
#include "platform/posix/Syscalls.h"

namespace {

using Kelvo::CueSheet;

constexpr int kLaidFiles = 4;

void CheckSheet(const CueSheet& sheet) {
  KELVO_FUZZ_CHECK(!sheet.files.empty() && !sheet.tracks.empty(), "an empty sheet parsed");
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const Kelvo::CueTrack& track = sheet.tracks[i];
    KELVO_FUZZ_CHECK(track.number >= 1 && track.number <= 99, "track number %d", track.number);
    if (i > 0) {
      KELVO_FUZZ_CHECK(track.number == sheet.tracks[i - 1].number + 1, "tracks not consecutive");
    }
    KELVO_FUZZ_CHECK(track.file < sheet.files.size(), "track %d in file %zu", track.number,
                     track.file);
    KELVO_FUZZ_CHECK(track.firstFrame <= track.startFrame, "track %d begins after it starts",
                     track.number);
  }
  for (const std::string& name : sheet.files) {
    KELVO_FUZZ_CHECK(!name.empty() && name[0] != '/', "FILE \"%s\" leaves the folder",
                     name.c_str());
    KELVO_FUZZ_CHECK(("/" + name + "/").find("/../") == std::string::npos,
                     "FILE \"%s\" leaves the folder", name.c_str());
  }
}

// Makes `name` below `folder` what `kind` says, with its folders on the way.
void Lay(const std::string& folder, const std::string& name, uint8_t kind, uint32_t bytes) {
  const std::string path = folder + "/" + name;
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    mkdir((folder + "/" + name.substr(0, slash)).c_str(), 0700);
  }
  switch (kind % 5) {
    case 0:
    case 1: {
      // Exclusive: a name the sheet gives twice keeps what it was laid as first (a FIFO among
      // them, which a plain open would wait on).
      const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        if (ftruncate(fd, off_t(bytes)) != 0) {
          // A file that cannot grow stays short: the reader must refuse it.
        }
        close(fd);
      }
      break;
    }
    case 2:
      mkfifo(path.c_str(), 0600);
      break;
    case 3:
      mkdir(path.c_str(), 0700);
      break;
    default:
      if (symlink("/dev/zero", path.c_str()) != 0) {
        // Left missing.
      }
      break;
  }
}

void CheckSource(Kelvo::SectorSource& source, const CueSheet& sheet, FuzzedDataProvider& input) {
  Kelvo::Toc toc{};
  KELVO_FUZZ_CHECK(source.ReadToc(&toc), "no table of contents");
  KELVO_FUZZ_CHECK(
      toc.firstTrack == sheet.tracks.front().number && toc.lastTrack == sheet.tracks.back().number,
      "tracks %d..%d", toc.firstTrack, toc.lastTrack);
  const uint64_t sectors = source.SectorCount();
  KELVO_FUZZ_CHECK(toc.leadOutLba == sectors, "lead-out %u of %llu sectors", toc.leadOutLba,
                   static_cast<unsigned long long>(sectors));
  for (int t = 0; t <= toc.lastTrack - toc.firstTrack; ++t) {
    KELVO_FUZZ_CHECK(toc.tracks[t].startLba <= sectors, "track %d starts past the disc", t);
  }
  static uint8_t buffer[4 * Kelvo::kUserSectorSize];
  KELVO_FUZZ_CHECK(!source.ReadSectors(sectors, 1, buffer), "a read past the end");
  KELVO_FUZZ_CHECK(!source.ReadBytes(source.ByteSize(), 1, buffer), "a byte past the end");
  for (int i = 0; i < 8 && sectors > 0; ++i) {
    const uint64_t first = input.ConsumeIntegralInRange<uint64_t>(0, sectors - 1);
    const uint32_t count = input.ConsumeIntegralInRange<uint32_t>(1, 4);
    source.ReadSectors(first, count, buffer);
    const uint64_t offset = input.ConsumeIntegralInRange<uint64_t>(0, source.ByteSize() - 1);
    source.ReadBytes(offset, input.ConsumeIntegralInRange<size_t>(1, sizeof buffer), buffer);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The integers come from the input's end, the sheet is what comes before them.
  uint8_t kinds[kLaidFiles];
  uint32_t bytes[kLaidFiles];
  for (int i = 0; i < kLaidFiles; ++i) {
    kinds[i] = input.ConsumeIntegral<uint8_t>();
    bytes[i] = input.ConsumeIntegralInRange<uint32_t>(0, 64 * 2352);
  }
  const std::string text = input.ConsumeRandomLengthString(70 * 1024);

  CueSheet sheet;
  if (!Kelvo::ParseCueSheet(text, &sheet).Ok()) return 0;
  CheckSheet(sheet);

  const std::string& folder = KelvoFuzz::ScratchFolder();
  KelvoFuzz::EmptyFolder(folder);
  // The sheet first: a FILE may name the sheet itself.
  const std::string cue = folder + "/disc.cue";
  const int fd = open(cue.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
  close(fd);
  for (size_t i = 0; i < sheet.files.size() && i < kLaidFiles; ++i) {
    Lay(folder, sheet.files[i], kinds[i], bytes[i]);
  }

  Kelvo::Status why;
  auto source = Kelvo::SectorSource::Open(Kelvo::Sys::Calls(), cue.c_str(), false, &why);
  KELVO_FUZZ_CHECK((source != nullptr) == why.Ok(), "a source and its status disagree: %s",
                   why.Text());
  if (source != nullptr) CheckSource(*source, sheet, input);
  return 0;
}
