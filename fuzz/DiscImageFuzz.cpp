// Fuzz target: whole disc images in a CD-ROM drive, read through the CD access module: detection,
// partition table, every listing, GetVolEntries, and opening, reading and seeking the files.
// Tables follow their size fields, names are whole, and a file reads alike however it is reached.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "kelvo/FSDrux.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/File.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"

namespace {

using Kelvo::FString;

constexpr int kMaxEntriesWalked = 4000;
constexpr int kMaxFilesRead = 24;
constexpr long kMaxBytesRead = 96 * 1024;

// The drive the images go into, made once.
char DiscDrive() {
  static char letter = [] {
    for (char c = 'Z'; c >= 'D'; --c) {
      if (Kelvo::Host::AddCDDrive(c)) {
        Kelvo::Host::DispatchDeviceChanges();
        return c;
      }
    }
    std::abort();
  }();
  return letter;
}

void CheckPartitions(Kelvo::VInfo& record) {
  const int count = record.GetNumDruxPartitions();
  KELVO_FUZZ_CHECK(count >= 1 && count <= Kelvo::kDruxMaxPartitions, "%d partitions", count);
  KELVO_FUZZ_CHECK(record.GetPartition(-1) == nullptr && record.GetPartition(26) == nullptr,
                   "partitions outside the table");
  int64_t start = 0;
  for (int p = 0; p < count; ++p) {
    const Kelvo::FSDruxPart* part = record.GetPartition(p);
    KELVO_FUZZ_CHECK(part != nullptr, "partition %d missing", p);
    KELVO_FUZZ_CHECK(part->startSector == start, "partition %d at %d, not %lld", p,
                     part->startSector, static_cast<long long>(start));
    KELVO_FUZZ_CHECK(part->SizeInBlocks() != 0, "partition %d of no blocks", p);
    start += int64_t(Kelvo::kDruxSectorsPerBlock) * part->SizeInBlocks();
  }
}

void CheckVolumeEntries(Kelvo::VInfo& record) {
  static Kelvo::FSDruxEntry entries[Kelvo::kDruxDirEntries];
  for (int p = 0; p < record.GetNumDruxPartitions(); ++p) {
    for (int v = 0; v < Kelvo::kDruxVolumeSlots; ++v) {
      char name[Kelvo::kDruxNameLength + 1] = {};
      std::memcpy(name, record.GetPartition(p)->Volume(v).Name(), Kelvo::kDruxNameLength);
      if (name[0] == '\0') continue;
      const int all = record.GetVolEntries(p, name, entries, Kelvo::kDruxDirEntries);
      KELVO_FUZZ_CHECK(all >= -1 && all <= Kelvo::kDruxDirEntries, "%d entries", all);
      for (int i = 0; i < all; ++i) {
        const uint8_t type = entries[i].Type();
        KELVO_FUZZ_CHECK(type == 's' || type == 'p' || type == 'd' || type == 'x', "entry type %d",
                         type);
        KELVO_FUZZ_CHECK(entries[i].Validity() >= 1 && entries[i].Validity() <= 17,
                         "entry validity %d", entries[i].Validity());
      }
      if (all <= 0) continue;
      Kelvo::FSDruxEntry first;
      KELVO_FUZZ_CHECK(record.GetVolEntries(p, name, &first, 1) == 1, "max 1");
      KELVO_FUZZ_CHECK(std::memcmp(first.bytes, entries[0].bytes, sizeof first.bytes) == 0,
                       "max 1 lists another first entry");
      // Only the listing's own first volume of a name is read twice over.
      break;
    }
  }
}

// Reads the file along its chain, then again after seeks, and compares.
void CheckFile(const std::string& path) {
  FString value(path.c_str());
  Kelvo::File* file = value.Open("rb");
  if (file == nullptr) return;
  const long size = file->Seek(0, 2);
  KELVO_FUZZ_CHECK(size >= 0 && size <= 0xFFFFFF, "%s ends at %ld", path.c_str(), size);
  KELVO_FUZZ_CHECK(file->Seek(0, 0) == 0 && file->Tell() == 0, "the start of %s", path.c_str());
  const long wanted = long(std::min<int64_t>(size, kMaxBytesRead));
  std::vector<uint8_t> bytes(size_t(wanted) + 1);
  long got = 0;
  static const long kPieces[] = {1, 700, 8192, 10000, 40000};
  for (int i = 0; got < wanted; ++i) {
    const long n = file->Read(std::min(kPieces[i % 5], wanted - got), bytes.data() + got);
    KELVO_FUZZ_CHECK(n >= 0 && n <= wanted - got, "a read of %ld", n);
    if (n == 0) break;
    got += n;
  }
  KELVO_FUZZ_CHECK(got == wanted || file->Failed(), "%s ended at %ld of %ld without a failure",
                   path.c_str(), got, wanted);
  KELVO_FUZZ_CHECK(file->Seek(0, 2) == long(size), "the end of %s", path.c_str());
  KELVO_FUZZ_CHECK(file->Tell() == long(size), "the position at the end of %s", path.c_str());
  KELVO_FUZZ_CHECK(file->Seek(-1, 0) == 0 && file->Tell() == 0, "a seek before the start");
  for (long at : {got / 2, got > 9000 ? 8191L : 0L, got - 1}) {
    if (at < 0 || at >= got) continue;
    uint8_t again[64];
    KELVO_FUZZ_CHECK(file->Seek(at, 0) == at, "a seek to %ld", at);
    const long n = file->Read(long(sizeof again), again);
    const long expected = std::min<long>(long(sizeof again), got - at);
    if (n >= expected) {
      KELVO_FUZZ_CHECK(std::memcmp(again, bytes.data() + at, size_t(expected)) == 0,
                       "%s reads other bytes at %ld after a seek", path.c_str(), at);
    } else {
      KELVO_FUZZ_CHECK(file->Failed(), "a short read after a seek without a failure");
    }
  }
  uint8_t none[4];
  KELVO_FUZZ_CHECK(file->Write(long(sizeof none), none) == 0, "a sampler file took a write");
  file->Close();
}

void Walk(const std::string& root, bool byVolumes) {
  FString path(root.c_str());
  if (byVolumes) FString::IgnoreDruxPartitions();
  Kelvo::FScan scan(path, nullptr, 7, "*");
  int walked = 0, read = 0;
  std::set<std::string> seen;
  while (Kelvo::FStat* entry = scan.Next()) {
    const size_t length = strnlen(entry->name, sizeof entry->name);
    KELVO_FUZZ_CHECK(length > 0 && length < sizeof entry->name, "a name of %zu bytes", length);
    // Repeated names on the disc are numbered (NAME~2), so no two entries share a path.
    KELVO_FUZZ_CHECK(seen.insert(entry->name).second, "%s listed twice", entry->name);
    const bool folder = entry->name[length - 1] == '/';
    KELVO_FUZZ_CHECK(folder == entry->IsDir(), "%s: its slash and its attribute disagree",
                     entry->name);
    if (!folder && read < kMaxFilesRead) {
      ++read;
      const std::string name(entry->name);
      const int64_t size = entry->size;
      KELVO_FUZZ_CHECK(size >= 0 && size <= 0xFFFFFF, "%s of %lld bytes", name.c_str(),
                       static_cast<long long>(size));
      CheckFile(root + name);
    }
    if (++walked >= kMaxEntriesWalked) break;
  }
  Kelvo::FString::EnableDruxPartitions();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char letter = DiscDrive();
  const std::string image = KelvoFuzz::ScratchFolder() + "/disc.img";
  const int fd = open(image.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) std::abort();
  close(fd);
  if (!Kelvo::Host::InsertDisc(letter, image.c_str())) return 0;
  Kelvo::Host::DispatchDeviceChanges();

  Kelvo::VInfo* record = FString::GetFileSystem()->GetVolumeInfo(letter - 'A');
  KELVO_FUZZ_CHECK(record != nullptr && record->IsCD(), "no CD-ROM record for the drive");
  if (record->IsDrux()) {
    const std::string drux = std::string("DRUX_") + letter;
    KELVO_FUZZ_CHECK(record->ShortName() != nullptr && drux == record->ShortName(),
                     "a sampler record named %s", record->ShortName());
    if (const char* label = record->LongName()) {
      KELVO_FUZZ_CHECK(std::strlen(label) <= 12, "a label of %zu characters", std::strlen(label));
    }
    CheckPartitions(*record);
    CheckVolumeEntries(*record);
    const std::string root = "/" + drux + "/";
    Walk(root, false);
    Walk(root, true);
  }
  Kelvo::Host::EjectDisc(letter);
  Kelvo::Host::DispatchDeviceChanges();
  return 0;
}
