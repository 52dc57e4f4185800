// Drive letters and the media types of a drive, with the host's drive-type codes as values.
#pragma once

// <windows.h> defines the seven drive-type names as macros of these same codes. They are put
// aside while the enumeration is declared, so either header may come first; after both, the
// names in the application's code are the Windows macros (plain numbers that compare equal to
// the enumerators; Kelvo::DriveType(DRIVE_FIXED) makes one a DriveType).
#pragma push_macro("DRIVE_UNKNOWN")
#pragma push_macro("DRIVE_NO_ROOT_DIR")
#pragma push_macro("DRIVE_REMOVABLE")
#pragma push_macro("DRIVE_FIXED")
#pragma push_macro("DRIVE_REMOTE")
#pragma push_macro("DRIVE_CDROM")
#pragma push_macro("DRIVE_RAMDISK")
#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_REMOTE
#undef DRIVE_CDROM
#undef DRIVE_RAMDISK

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

#pragma pop_macro("DRIVE_UNKNOWN")
#pragma pop_macro("DRIVE_NO_ROOT_DIR")
#pragma pop_macro("DRIVE_REMOVABLE")
#pragma pop_macro("DRIVE_FIXED")
#pragma pop_macro("DRIVE_REMOTE")
#pragma pop_macro("DRIVE_CDROM")
#pragma pop_macro("DRIVE_RAMDISK")
