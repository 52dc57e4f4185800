// Drive letters and the media types of a drive, with the host's drive-type codes as values.
#pragma once

namespace Kelvo {

// Drive letters A to Z: drive number n (0 .. 25) is the letter 'A' + n.
constexpr int kDriveCount = 26;

enum DriveType : int {
  DRIVE_UNKNOWN = 0,
  DRIVE_NO_ROOT_DIR = 1,
  DRIVE_REMOVABLE = 2,
  DRIVE_FIXED = 3,
  DRIVE_REMOTE = 4,
  DRIVE_CDROM = 5,  // also the media type of every sampler volume
  DRIVE_RAMDISK = 6,
};

// Access mode accepted by the record constructors and FSystem::NewVolume; no operation reads it.
enum DriveAccess : int { DRIVE_ACCESS_DEFAULT = 0, DRIVE_ACCESS_READ = 1 };

}  // namespace Kelvo
