// kelvo_demo: a guided tour of the library. Builds a sampler disc image, puts it into a CD-ROM
// drive, hears the registry's events, lists the disc with FScan and reads one sample back.
#include <kelvo/kelvo.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"

namespace {

const char* EventName(int event) {
  switch (event) {
    case Kelvo::kEventNewVolume:
      return "new volume";
    case Kelvo::kEventRemoveVolume:
      return "volume removed";
    case Kelvo::kEventNewMedia:
      return "new media";
    case Kelvo::kEventRemoveMedia:
      return "media removed";
    default:
      return "?";
  }
}

const char* MediaName(Kelvo::DriveType type) {
  switch (type) {
    case Kelvo::DRIVE_REMOVABLE:
      return "removable disk";
    case Kelvo::DRIVE_FIXED:
      return "fixed disk";
    case Kelvo::DRIVE_REMOTE:
      return "network drive";
    case Kelvo::DRIVE_CDROM:
      return "CD-ROM";
    case Kelvo::DRIVE_RAMDISK:
      return "RAM disk";
    case Kelvo::DRIVE_NO_ROOT_DIR:
      return "no drive";
    case Kelvo::DRIVE_UNKNOWN:
      break;
  }
  return "unknown medium";
}

void PrintEvent(int event, const char* longName, const char* shortName,
                Kelvo::DriveType mediaType) {
  std::printf("  %s: short name %s, label \"%s\", %s\n", EventName(event),
              shortName ? shortName : "(none)", longName ? longName : "", MediaName(mediaType));
}

std::vector<uint8_t> Tone(size_t size, unsigned seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13) & 0xFF);
  return bytes;
}

// Two partitions of drums and keys, each volume holding samples and a program.
KelvoDisc::Disc DemoDisc() {
  KelvoDisc::Disc disc;
  disc.label = KelvoDisc::Name("DEMO DISC");
  KelvoDisc::Partition drums;
  drums.volumes.push_back(KelvoDisc::Volume(
      "KIT 1",
      {KelvoDisc::File("KICK", 'S', Tone(30000, 1)), KelvoDisc::File("SNARE", 'S', Tone(22000, 2)),
       KelvoDisc::File("KIT 1", 'P', Tone(800, 3))}));
  drums.volumes.push_back(
      KelvoDisc::Volume("KIT 2", {KelvoDisc::File("HAT", 'S', Tone(9000, 4))}, 1));
  KelvoDisc::Partition keys;
  keys.volumes.push_back(KelvoDisc::Volume("PIANO", {KelvoDisc::File("C3", 'S', Tone(60000, 5)),
                                                     KelvoDisc::File("PIANO", 'P', Tone(600, 6))}));
  disc.partitions = {drums, keys};
  return disc;
}

// The first letter from D on that the drive table lets us make a CD-ROM drive of.
char AddFreeCDDrive() {
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    if (Kelvo::Host::AddCDDrive(letter)) return letter;
  }
  return '\0';
}

int Run(const std::string& folder) {
  const std::string image = folder + "/demo.img";
  KelvoDisc::WritePlainImage(KelvoDisc::Build(DemoDisc()).bytes, image);
  std::printf("Built a sampler disc image: %s\n", image.c_str());

  Kelvo::FSystem* registry = Kelvo::FString::GetFileSystem();
  registry->InstallCallback(PrintEvent);

  const char letter = AddFreeCDDrive();
  if (letter == '\0') {
    std::fprintf(stderr, "No drive letter free for the disc\n");
    return 1;
  }
  if (!Kelvo::Host::InsertDisc(letter, image.c_str())) {
    std::fprintf(stderr, "Cannot insert %s: %s\n", image.c_str(), Kelvo::Host::LastError());
    return 1;
  }
  std::printf("Drive %c: added and the disc inserted; dispatching the notices:\n", letter);
  std::printf("  %d notices delivered\n", Kelvo::Host::DispatchDeviceChanges());

  Kelvo::VInfo* record = registry->GetVolumeInfo(letter - 'A');
  if (record == nullptr || !record->IsDrux()) {
    std::fprintf(stderr, "The disc was not recognised as a sampler disc\n");
    return 1;
  }
  std::printf("Drive %s holds \"%s\" with %d partitions\n", record->ShortName(),
              record->LongName() ? record->LongName() : "", record->GetNumDruxPartitions());

  // Sampler listings name files without sizes: each file's size is where its end lies.
  const std::string root = std::string("/DRUX_") + letter + "/";
  std::printf("\nEverything on %s:\n", root.c_str());
  Kelvo::FString rootPath(root.c_str());
  Kelvo::FScan scan(rootPath, nullptr, 0x7, "*");
  std::string firstSample;
  while (Kelvo::FStat* entry = scan.Next()) {
    if (entry->IsDir()) {
      std::printf("  %s\n", entry->name);
      continue;
    }
    const std::string path = root + entry->name;
    Kelvo::File* file = Kelvo::FString(path.c_str()).Open("rb");
    const long size = file != nullptr ? file->Seek(0, 2) : -1;
    if (file != nullptr) file->Close();
    std::printf("  %-28s %8ld bytes\n", entry->name, size);
    const std::string name = entry->name;
    if (firstSample.empty() && name.size() > 2 && name.compare(name.size() - 2, 2, ".S") == 0) {
      firstSample = path;
    }
  }

  if (!firstSample.empty()) {
    Kelvo::File* file = Kelvo::FString(firstSample.c_str()).Open("rb");
    if (file == nullptr) {
      std::fprintf(stderr, "Could not open %s\n", firstSample.c_str());
      return 1;
    }
    char buffer[8192];
    long total = 0;
    for (long n; (n = file->Read(sizeof buffer, buffer)) > 0;) total += n;
    file->Close();
    std::printf("\nRead %s to its end: %ld bytes\n", firstSample.c_str(), total);
  }

  std::printf("\nEjecting the disc:\n");
  Kelvo::Host::EjectDisc(letter);
  Kelvo::Host::DispatchDeviceChanges();
  std::printf("\nRemoving the drive:\n");
  Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  // The host sends one kind of removal notice whether a disc or a whole drive went. For a
  // CD-ROM drive the registry reads it as media leaving and keeps the drive's record; a rescan
  // of the drive letters then drops the record of a letter that is gone.
  std::printf(
      "  (the host's removal notice is the same for a drive as for its disc, so a CD-ROM\n"
      "  drive's record stays, its media gone; a rescan drops the records of letters gone)\n");
  registry->RescanDrives();
  std::printf("After a rescan drive %c: has %s record\n", letter,
              registry->GetVolumeInfo(letter - 'A') == nullptr ? "no" : "still a");
  registry->RemoveCallback(PrintEvent);
  return 0;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvo-demo-XXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 1;
  try {
    status = Run(folder.data());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvo_demo: %s\n", error.what());
  }
  const std::string image = std::string(folder.data()) + "/demo.img";
  unlink(image.c_str());
  rmdir(folder.data());
  return status;
}
