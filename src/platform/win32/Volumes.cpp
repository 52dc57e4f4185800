// Drive and volume services on Windows: the system's drives as the system reports them, with
// the library's virtual image drives on letters the system leaves free.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/DiscReader.h"
#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/win32/DiscDrives.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Syscalls.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

using Platform::DiscDrives;

// The virtual drive a text "X:\" ("X:", "X:/" too) or "X:\folder" names; -1 when none.
int VirtualDriveOf(const char* root) {
  if (root == nullptr || root[0] == '\0' || root[1] != ':') return -1;
  const int drive = Platform::DriveNumber(root[0]);
  return drive >= 0 && DiscDrives::Instance().IsVirtual(drive) ? drive : -1;
}

bool ImageLabel(int drive, std::string* label) {
  const std::string& image = DiscDrives::Instance().Image(drive);
  if (image.empty()) {
    errno = ENODEV;  // no disc in the drive
    return false;
  }
  if (!Platform::Discs().readLabel(Sys::Calls(), image.c_str(), false, label)) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

uint32_t HostService::GetLogicalDrives() {
  return uint32_t(::GetLogicalDrives()) | DiscDrives::Instance().VirtualMask();
}

DriveType HostService::GetDriveTypeA(const char* root) {
  if (root == nullptr) return DRIVE_NO_ROOT_DIR;
  if (VirtualDriveOf(root) >= 0) return DRIVE_CDROM;
  // The system's codes are the ones DriveType keeps.
  return static_cast<DriveType>(::GetDriveTypeA(root));
}

bool HostService::GetVolumeInformationA(const char* root, char* name, size_t nameSize) {
  if (root == nullptr) {
    errno = EINVAL;
    return false;
  }
  std::string label;
  const int drive = VirtualDriveOf(root);
  if (drive >= 0) {
    if (!ImageLabel(drive, &label)) return false;
  } else {
    char text[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationA(root, text, sizeof text, nullptr, nullptr, nullptr, nullptr, 0)) {
      Platform::SetErrnoFromLastError();
      return false;
    }
    label = text;
  }
  if (name == nullptr) return true;
  // A label that does not fit fails rather than being cut.
  if (label.size() >= nameSize) {
    errno = ERANGE;
    return false;
  }
  std::memcpy(name, label.data(), label.size());
  name[label.size()] = '\0';
  return true;
}

bool HostService::GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller) {
  if (freeToCaller == nullptr || root == nullptr) {
    errno = EINVAL;
    return false;
  }
  const int drive = VirtualDriveOf(root);
  if (drive >= 0) {
    // A CD-ROM drive with a disc has no space to give; without one it is not ready.
    if (DiscDrives::Instance().Image(drive).empty()) {
      errno = ENODEV;
      return false;
    }
    *freeToCaller = 0;
    return true;
  }
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) {
    Platform::SetErrnoFromLastError();
    return false;
  }
  *freeToCaller = available.QuadPart;
  return true;
}

}  // namespace Kelvo
