// The drive letters one run sets up through the Host API (folders as drives, C: the host's
// root; images in CD-ROM drives), with the host folder of each folder drive, so that a host
// path value can be handed back to calls that take host paths.
#pragma once

#include <kelvo/FString.h>

#include <string>

namespace KelvoTool {

class DriveSetup {
 public:
  DriveSetup();
  // Takes the drives this run made out of the table again, so that a run inside a longer-lived
  // process (the tests run the tool in theirs) leaves the table as it found it.
  ~DriveSetup();
  DriveSetup(const DriveSetup&) = delete;
  DriveSetup& operator=(const DriveSetup&) = delete;

  // Makes `letter` a folder drive whose root is the absolute host folder `folder`. C: stays the
  // host's root, so that every absolute host path can be named on it. False, with `error`
  // saying why, when the letter cannot be used.
  bool MountFolder(char letter, const std::string& folder, std::string* error);
  // Puts the disc image `image` (an absolute host path) into CD-ROM drive `letter`, making the
  // drive when the slot is empty. Drives A: and B: are refused: sampler paths cannot name them.
  bool InsertImage(char letter, const std::string& image, std::string* error);
  // The letter of the drive that holds `image`: one this run already put it into, else the
  // first free letter from D: on. '\0', with `error` set, when it cannot be put anywhere.
  char InsertAnywhere(const std::string& image, std::string* error);
  // Takes out every image InsertAnywhere put in; their drives wait, empty, for the next ones. A
  // command that names many images calls it after each one: it inserts, works and ejects in
  // turn, so any number of images fit into the 23 letters. Discs of --cd stay.
  void ReleaseImages();

  // Makes the first free letter from D: on a CD-ROM drive reading the block device `device`
  // (an optical drive or any other); '\0', with `error` set, when that cannot be done.
  char AddOpticalDrive(const std::string& device, std::string* error);

  // The host path that a path value on a folder drive of this run names; false for any other.
  bool HostPathOf(const Kelvo::FString& path, std::string* hostPath) const;
  // The image this run put into drive `letter`, or null.
  const char* ImageIn(char letter) const;

 private:
  static constexpr int kLetters = 26;

  std::string m_folders[kLetters];  // folder drives: their host folder, without trailing "/"
  std::string m_images[kLetters];   // CD-ROM drives this run filled: their image
  bool m_anywhere[kLetters] = {};   // the drive was made by InsertAnywhere, which reuses it
  bool m_made[kLetters] = {};       // this run made the drive (a folder drive or a CD-ROM drive)
};

}  // namespace KelvoTool
