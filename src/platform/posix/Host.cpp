// The drive-table changes of the Host API on POSIX, where the library keeps the whole table:
// each checked against the slot's state and announced with one device-change notice.
#include "kelvo/Host.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/HostDrives.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/posix/DriveTable.h"
#include "platform/posix/DriveWatch.h"
#include "platform/posix/NoticeQueue.h"
#include "platform/posix/OpticalDrive.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

bool IsFolder(mode_t mode) { return S_ISDIR(mode); }
bool IsFile(mode_t mode) { return S_ISREG(mode); }
bool IsBlockDevice(mode_t mode) { return S_ISBLK(mode); }

// The canonical absolute path of an existing `path` whose type passes `wanted` (`kind` names
// that type in the reason), short enough for the table's 1024-character records.
Status Canonical(const char* path, bool (*wanted)(mode_t), const char* kind, std::string* out) {
  if (path == nullptr || path[0] == '\0') {
    return Status::Fail(StatusCode::kBadInput, 0, "no %s named", kind);
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(Sys::Calls().realpath(path, nullptr),
                                                       &std::free);
  struct stat status;
  if (resolved == nullptr || Sys::Calls().fstatat(AT_FDCWD, resolved.get(), &status, 0) != 0) {
    return Status::FromErrno(errno, (std::string("cannot find ") + path).c_str());
  }
  if (!wanted(status.st_mode)) {
    return Status::Fail(StatusCode::kBadInput, 0, "%s is not a %s", path, kind);
  }
  std::string text(resolved.get());
  if (text.size() >= OS::kMaxHostPath) {
    return Status::Fail(StatusCode::kBadInput, ENAMETOOLONG, "the path of %s is too long", path);
  }
  *out = std::move(text);
  return Status();
}

// The drive number of `letter`, when its slot is of `kind`.
Status SlotOfKind(char letter, SlotKind kind, int* drive) {
  Status status = DriveOf(letter, drive);
  if (!status.Ok()) return status;
  const char name = static_cast<char>('A' + *drive);
  const SlotKind held = DriveTable::Instance().Slot(*drive).kind;
  if (held == kind) return Status();
  if (kind == SlotKind::Empty) {
    return Status::Fail(StatusCode::kExists, 0, "drive %c: is in use", name);
  }
  if (held == SlotKind::Empty) {
    return Status::Fail(StatusCode::kNotFound, 0, "drive %c: is empty", name);
  }
  return Status::Fail(StatusCode::kBadInput, 0, "drive %c: is not a CD-ROM drive", name);
}

}  // namespace

Status MountFolderSlot(char letter, const char* folder, DriveType type, const char* label,
                       unsigned options) {
  int drive = -1;
  Status status = SlotOfKind(letter, SlotKind::Empty, &drive);
  if (!status.Ok()) return status;
  if ((options & ~unsigned(Host::kMountWideLinks)) != 0) {
    return Status::Fail(StatusCode::kBadInput, 0, "unknown mount options 0x%x", options);
  }
  if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE &&
      type != DRIVE_RAMDISK) {
    return Status::Fail(StatusCode::kBadInput, 0, "a folder drive cannot have drive type %d",
                        static_cast<int>(type));
  }
  std::string root;
  status = Canonical(folder, IsFolder, "folder", &root);
  if (!status.Ok()) return status;
  DriveSlot slot =
      FolderSlot(root, type, label == nullptr ? "" : label, (options & Host::kMountWideLinks) != 0);
  Announce(OS::kDbtDeviceArrival, drive);
  DriveTable::Instance().Put(drive, std::move(slot));
  return Status();
}

Status UnmountSlot(char letter) {
  int drive = -1;
  Status status = DriveOf(letter, &drive);
  if (!status.Ok()) return status;
  if (DriveTable::Instance().Slot(drive).kind == SlotKind::Empty) {
    return Status::Fail(StatusCode::kNotFound, 0, "drive %c: is empty", 'A' + drive);
  }
  Announce(OS::kDbtDeviceRemoveComplete, drive);
  DriveTable::Instance().Clear(drive);
  return Status();
}

Status AddCDDriveSlot(char letter, const char* device) {
  int drive = -1;
  Status status = SlotOfKind(letter, SlotKind::Empty, &drive);
  if (!status.Ok()) return status;
  std::string source;
  if (device != nullptr) {
    status = Canonical(device, IsBlockDevice, "block device", &source);
    if (!status.Ok()) return status;
  }
  DriveSlot slot = CDDriveSlot(source);
  Announce(OS::kDbtDeviceArrival, drive);
  DriveTable::Instance().Put(drive, std::move(slot));
  return Status();
}

Status InsertDiscImage(char letter, const char* image) {
  int drive = -1;
  Status status = SlotOfKind(letter, SlotKind::CDDrive, &drive);
  if (!status.Ok()) return status;
  DriveTable& table = DriveTable::Instance();
  const DriveSlot& slot = table.Slot(drive);
  const char name = static_cast<char>('A' + drive);
  if (!slot.device.empty()) {
    return Status::Fail(StatusCode::kBadInput, 0, "drive %c: is an optical drive", name);
  }
  if (!slot.image.empty()) {
    return Status::Fail(StatusCode::kExists, 0, "drive %c: holds a disc already", name);
  }
  // Kept as a canonical path, so a later change of directory cannot change the disc.
  std::string source;
  status = Canonical(image, IsFile, "regular file", &source);
  if (!status.Ok()) return status;
  status = CheckDiscImage(source.c_str());
  if (!status.Ok()) return status;
  Announce(OS::kDbtDeviceArrival, drive, kFlagMedia);
  table.SetImage(drive, std::move(source));
  return Status();
}

Status EjectDiscFrom(char letter) {
  int drive = -1;
  Status status = SlotOfKind(letter, SlotKind::CDDrive, &drive);
  if (!status.Ok()) return status;
  DriveTable& table = DriveTable::Instance();
  const DriveSlot& slot = table.Slot(drive);
  const char name = static_cast<char>('A' + drive);
  if (!slot.HasDisc()) {
    return Status::Fail(StatusCode::kNotFound, 0, "drive %c: holds no disc", name);
  }
  if (!slot.device.empty()) {
    if (!EjectOpticalDisc(slot.device)) {
      return Status::FromErrno(errno, "the drive does not eject");
    }
    // Should the notice find no memory, the next dispatch sees the empty drive and tells.
    Announce(OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
    table.SetDevicePresent(drive, false);
  } else {
    Announce(OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
    table.SetImage(drive, std::string());
  }
  return Status();
}

// Drives and discs that came or went by hand are noticed here, as the host's own broadcasts
// would announce them.
int DispatchNotices() {
  DriveWatch::Instance().Gather();
  return NoticeQueue::Instance().Dispatch();
}

bool DispatchingNotices() { return NoticeQueue::Instance().Dispatching(); }

void PostNotice(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags) {
  NoticeQueue::Instance().Post(event, deviceType, unitMask, flags);
}

Status NoticeFd(int* fd) {
  *fd = DriveWatch::Instance().Fd();
  return *fd >= 0 ? Status() : Status::Fail(StatusCode::kIO, 0, "no notice descriptor");
}

}  // namespace Platform
}  // namespace Kelvo
