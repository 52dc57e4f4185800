// The drive-table changes of the Host API on Windows, where drive letters belong to the system:
// folder drives cannot be made, and CD-ROM drives for disc images are the library's own virtual
// drives, on letters the system leaves free.
#include <cerrno>
#include <string>

#include "platform/HostDrives.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/win32/DeviceNotices.h"
#include "platform/win32/DiscDrives.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {
namespace {

// The drive number of `letter` when it is one of the library's virtual drives.
Status VirtualDrive(char letter, int* drive) {
  Status status = DriveOf(letter, drive);
  if (!status.Ok()) return status;
  if (DiscDrives::Instance().IsVirtual(*drive)) return Status();
  const char name = static_cast<char>('A' + *drive);
  if (::GetLogicalDrives() & (1u << *drive)) {
    return Status::Fail(StatusCode::kBadInput, 0, "drive %c: belongs to the system", name);
  }
  return Status::Fail(StatusCode::kNotFound, 0, "drive %c: is empty", name);
}

// The full path of an existing regular file, short enough for the drive's record.
Status ImagePath(const char* image, std::string* out) {
  if (image == nullptr || image[0] == '\0') {
    return Status::Fail(StatusCode::kBadInput, 0, "no regular file named");
  }
  char full[OS::kMaxHostPath];
  const DWORD length = ::GetFullPathNameA(image, sizeof full, full, nullptr);
  if (length == 0) {
    SetErrnoFromLastError();
    return Status::FromErrno(errno, (std::string("cannot find ") + image).c_str());
  }
  if (length >= sizeof full) {
    return Status::Fail(StatusCode::kBadInput, ENAMETOOLONG, "the path of %s is too long", image);
  }
  const DWORD attributes = ::GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SetErrnoFromLastError();
    return Status::FromErrno(errno, (std::string("cannot find ") + image).c_str());
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Status::Fail(StatusCode::kBadInput, 0, "%s is not a regular file", image);
  }
  out->assign(full, length);
  return Status();
}

}  // namespace

Status MountFolderSlot(char, const char*, DriveType, const char*, unsigned) {
  return Status::Fail(StatusCode::kBadInput, 0,
                      "drive letters of folders belong to the system on Windows");
}

Status UnmountSlot(char letter) {
  int drive = -1;
  Status status = VirtualDrive(letter, &drive);
  if (!status.Ok()) return status;
  Announce(OS::kDbtDeviceRemoveComplete, drive);
  DiscDrives::Instance().RemoveVirtual(drive);
  return Status();
}

Status AddCDDriveSlot(char letter, const char* device) {
  int drive = -1;
  Status status = DriveOf(letter, &drive);
  if (!status.Ok()) return status;
  const char name = static_cast<char>('A' + drive);
  if (device != nullptr) {
    return Status::Fail(StatusCode::kBadInput, 0, "optical drives belong to the system on Windows");
  }
  if (OS::GetLogicalDrives() & (1u << drive)) {
    return Status::Fail(StatusCode::kExists, 0, "drive %c: is in use", name);
  }
  Announce(OS::kDbtDeviceArrival, drive);
  DiscDrives::Instance().AddVirtual(drive);
  return Status();
}

Status InsertDiscImage(char letter, const char* image) {
  int drive = -1;
  Status status = VirtualDrive(letter, &drive);
  if (!status.Ok()) return status;
  if (!DiscDrives::Instance().Image(drive).empty()) {
    return Status::Fail(StatusCode::kExists, 0, "drive %c: holds a disc already", 'A' + drive);
  }
  // Kept as a full path, so a later change of directory cannot change the disc.
  std::string source;
  status = ImagePath(image, &source);
  if (!status.Ok()) return status;
  status = CheckDiscImage(source.c_str());
  if (!status.Ok()) return status;
  Announce(OS::kDbtDeviceArrival, drive, kFlagMedia);
  DiscDrives::Instance().SetImage(drive, std::move(source));
  return Status();
}

Status EjectDiscFrom(char letter) {
  int drive = -1;
  Status status = VirtualDrive(letter, &drive);
  if (!status.Ok()) return status;
  if (DiscDrives::Instance().Image(drive).empty()) {
    return Status::Fail(StatusCode::kNotFound, 0, "drive %c: holds no disc", 'A' + drive);
  }
  Announce(OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
  DiscDrives::Instance().SetImage(drive, std::string());
  return Status();
}

void PostNotice(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags) {
  DeviceNotices::Instance().Post(event, deviceType, unitMask, flags);
}

bool DispatchingNotices() { return DeviceNotices::Instance().Dispatching(); }

int DispatchNotices() { return DeviceNotices::Instance().Dispatch(); }

Status NoticeFd(int* fd) {
  // Windows has its message queue instead: the application's loop calls DispatchDeviceChanges.
  *fd = -1;
  return Status::Fail(StatusCode::kIO, 0, "no notice descriptor on Windows");
}

}  // namespace Platform
}  // namespace Kelvo
