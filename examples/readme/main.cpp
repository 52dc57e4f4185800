// The README's example: a folder of your own as drive S:, a disc image in CD-ROM drive X:, every
// sample and program on the disc, and the first sample copied out into S:\rescued\.
//   usage: readme_example SAMPLES_FOLDER DISC_IMAGE  (the folder must exist)
#include <kelvo/kelvo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Says which step failed, with the library's reason when it gave one.
int Fail(const char* what, const char* why = "") {
  std::fprintf(stderr, "%s%s%s\n", what, *why ? ": " : "", why);
  return EXIT_FAILURE;
}

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: readme_example SAMPLES_FOLDER DISC_IMAGE");

  // The folder as drive S:, the image in a new CD-ROM drive X:.
  if (!Kelvo::Host::MountFolder('S', argv[1])) {
    return Fail("cannot mount the folder on drive S", Kelvo::Host::LastError());
  }
  if (!Kelvo::Host::AddCDDrive('X')) {
    return Fail("cannot add CD-ROM drive X", Kelvo::Host::LastError());
  }
  if (!Kelvo::Host::InsertDisc('X', argv[2])) {
    return Fail("cannot insert the image", Kelvo::Host::LastError());
  }
  Kelvo::Host::DispatchDeviceChanges();  // the registry hears of the new drives and the disc
  const Kelvo::VInfo* drive = Kelvo::FString("/DRUX_X/").GetVolumeInfo();
  if (drive == nullptr || !drive->IsDrux()) return Fail("not a sampler disc", argv[2]);

  // Every partition, volume, sample and program on the disc, named from its root.
  Kelvo::FString disc("/DRUX_X/");
  Kelvo::FScan scan(disc, nullptr, 7, "*");
  std::string sample;
  while (Kelvo::FStat* entry = scan.Next()) {
    std::printf("%s\n", entry->name);
    const std::string name = entry->name;
    if (sample.empty() && name.size() > 2 && name.compare(name.size() - 2, 2, ".S") == 0) {
      sample = name;
    }
  }
  // A listing that ends on a failed read (a truncated image, a damaged table) is not the
  // whole disc: each folder the walk could not read is named, with the reason.
  if (scan.Failed()) {
    for (int i = 0; i < scan.FailureCount(); ++i) {
      Fail(("/DRUX_X/" + std::string(scan.FailedFolder(i))).c_str(), scan.FailureReason(i));
    }
    return Fail("cannot read the whole disc", argv[2]);
  }
  if (sample.empty()) return Fail("no sample on the disc");

  // The first sample, copied whole into S:\rescued\ (made when missing) under its own name.
  Kelvo::FString from(("/DRUX_X/" + sample).c_str());
  Kelvo::FString to("S:\\rescued\\");
  to += sample.substr(sample.rfind('/') + 1).c_str();
  if (to.Exists()) return Fail("already there, kept", sample.c_str());
  if (!from.Copy2(to, nullptr)) return Fail("cannot copy", sample.c_str());
  char* copied = to.GetPath_OS(true, true);  // malloc'd: the caller frees it
  std::printf("copied %s to %s\n", sample.c_str(), copied);
  std::free(copied);
  return EXIT_SUCCESS;
}
