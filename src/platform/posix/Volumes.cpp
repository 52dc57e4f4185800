// Drive and volume services over the drive table: the drive mask, drive types, labels (a
// folder drive's own, or a data disc's ISO 9660 volume identifier) and free space.
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/DiscReader.h"
#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/posix/DriveTable.h"
#include "platform/posix/FileStatus.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

// The drive number of a root text "X:\" ("X:", "X:/" too); -1 when it is none.
int DriveOfRoot(const char* root) {
  if (root == nullptr || root[0] == '\0' || root[1] != ':') return -1;
  if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0')) return -1;
  return DriveNumber(root[0]);
}

bool DiscLabel(int drive, std::string* label) {
  DiscSlot described;
  if (!DriveTable::Instance().Describe(drive, &described) || !described.hasDisc) {
    errno = ENODEV;  // no disc in the drive
    return false;
  }
  if (!Discs().readLabel(Sys::Calls(), described.source, described.isDevice, label)) {
    errno = EIO;
    return false;
  }
  return true;
}

}  // namespace
}  // namespace Platform

uint32_t HostService::GetLogicalDrives() {
  const Platform::DriveTable& table = Platform::DriveTable::Instance();
  uint32_t mask = 0;
  for (int n = 0; n < kDriveCount; ++n) {
    if (table.Slot(n).kind != Platform::SlotKind::Empty) mask |= 1u << n;
  }
  return mask;
}

DriveType HostService::GetDriveTypeA(const char* root) {
  const int drive = Platform::DriveOfRoot(root);
  if (drive < 0) return DRIVE_NO_ROOT_DIR;
  return Platform::DriveTable::Instance().Slot(drive).type;
}

bool HostService::GetVolumeInformationA(const char* root, char* name, size_t nameSize) {
  const int drive = Platform::DriveOfRoot(root);
  if (drive < 0) {
    errno = EINVAL;
    return false;
  }
  const Platform::DriveSlot& slot = Platform::DriveTable::Instance().Slot(drive);
  std::string label;
  if (slot.kind == Platform::SlotKind::Folder) {
    Stat64 status;
    if (!Platform::StatusOf(slot.folder, true, &status) || !(status.mode & kModeFolder)) {
      return false;
    }
    label = slot.label;
  } else if (slot.kind != Platform::SlotKind::CDDrive || !Platform::DiscLabel(drive, &label)) {
    if (slot.kind == Platform::SlotKind::Empty) errno = ENOENT;
    return false;
  }
  if (name == nullptr) return true;
  // A label that does not fit fails, as on the host, rather than being cut.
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
  // A CD-ROM drive with a disc has no space to give; without one it is not ready.
  if (root[0] != '\0' && root[1] == ':') {
    const int drive = Platform::DriveNumber(root[0]);
    if (drive >= 0) {
      const Platform::DriveSlot& slot = Platform::DriveTable::Instance().Slot(drive);
      if (slot.kind == Platform::SlotKind::CDDrive) {
        if (!slot.HasDisc()) {
          errno = ENODEV;
          return false;
        }
        *freeToCaller = 0;
        return true;
      }
    }
  }
  std::string path;
  if (!Platform::ResolveHostPath(root, &path, Platform::LastLink::kFollow)) return false;
  struct statvfs status;
  if (Sys::Calls().statvfs(path.c_str(), &status) != 0) return false;
  *freeToCaller = static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
  return true;
}

}  // namespace Kelvo
