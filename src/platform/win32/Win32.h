// <windows.h> (with the device-control codes) without its DRIVE_* macros, which would hide the
// library's DriveType names.
#pragma once

#include <windows.h>
#include <winioctl.h>

#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_REMOTE
#undef DRIVE_CDROM
#undef DRIVE_RAMDISK
