// The public Host API on Windows, where drive letters belong to the system: folder drives
// cannot be made, and CD-ROM drives for disc images are the library's own virtual drives, on
// letters the system leaves free. Each call's Status becomes its answer and stays behind for
// LastError.
#include "kelvo/Host.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/disc/SectorSource.h"
#include "platform/win32/DeviceNotices.h"
#include "platform/win32/DiscDrives.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Syscalls.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

using Platform::DiscDrives;

constexpr uint16_t kFlagMedia = 0x0001;  // the change concerns a medium, not a whole drive

Status& LastStatus() {
  static Status last;
  return last;
}

bool Answer(const Status& status) {
  LastStatus() = status;
  return status.Ok();
}

Status NoMemory() { return Status::Fail(StatusCode::kNoMemory, ENOMEM, "out of memory"); }

void Announce(unsigned event, int drive, uint16_t flags = 0) {
  Platform::DeviceNotices::Instance().Post(event, OS::kDbtDevtypVolume, 1u << drive, flags);
}

Status DriveOf(char letter, int* drive) {
  *drive = Platform::DriveNumber(letter);
  if (*drive >= 0) return Status();
  return Status::Fail(StatusCode::kBadInput, 0, "character %d is not a drive letter",
                      static_cast<unsigned char>(letter));
}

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
    Platform::SetErrnoFromLastError();
    return Status::FromErrno(errno, (std::string("cannot find ") + image).c_str());
  }
  if (length >= sizeof full) {
    return Status::Fail(StatusCode::kBadInput, ENAMETOOLONG, "the path of %s is too long", image);
  }
  const DWORD attributes = ::GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Platform::SetErrnoFromLastError();
    return Status::FromErrno(errno, (std::string("cannot find ") + image).c_str());
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Status::Fail(StatusCode::kBadInput, 0, "%s is not a regular file", image);
  }
  out->assign(full, length);
  return Status();
}

namespace Attempt {

Status Unmount(char letter) {
  int drive = -1;
  Status status = VirtualDrive(letter, &drive);
  if (!status.Ok()) return status;
  Announce(OS::kDbtDeviceRemoveComplete, drive);
  DiscDrives::Instance().RemoveVirtual(drive);
  return Status();
}

Status AddCDDrive(char letter, const char* device) {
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

Status InsertDisc(char letter, const char* image) {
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
  const std::unique_ptr<SectorSource> disc =
      SectorSource::Open(Sys::Calls(), source.c_str(), false, &status);
  if (disc == nullptr) return status;
  // A file without one whole sector is no disc, whatever the reader makes of it.
  if (disc->SectorCount() == 0) {
    return Status::Fail(StatusCode::kCorrupt, 0, "the disc holds no whole sector");
  }
  Announce(OS::kDbtDeviceArrival, drive, kFlagMedia);
  DiscDrives::Instance().SetImage(drive, std::move(source));
  return Status();
}

Status EjectDisc(char letter) {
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

}  // namespace Attempt

template <typename Call>
bool Run(Call call) {
  try {
    return Answer(call());
  } catch (const std::bad_alloc&) {
    return Answer(NoMemory());
  }
}

}  // namespace

bool Host::MountFolder(char, const char*, DriveType, const char*, unsigned) {
  return Answer(Status::Fail(StatusCode::kBadInput, 0,
                             "drive letters of folders belong to the system on Windows"));
}

bool Host::Unmount(char letter) {
  return Run([&] { return Attempt::Unmount(letter); });
}

bool Host::AddCDDrive(char letter, const char* device) {
  return Run([&] { return Attempt::AddCDDrive(letter, device); });
}

bool Host::InsertDisc(char letter, const char* image) {
  return Run([&] { return Attempt::InsertDisc(letter, image); });
}

bool Host::EjectDisc(char letter) {
  return Run([&] { return Attempt::EjectDisc(letter); });
}

int Host::DispatchDeviceChanges() try {
  Platform::DeviceNotices& notices = Platform::DeviceNotices::Instance();
  if (notices.Dispatching()) {
    Answer(Status::Fail(StatusCode::kBadInput, 0,
                        "device changes are being dispatched already; the notices wait"));
    return 0;
  }
  const int delivered = notices.Dispatch();
  Answer(Status());
  return delivered;
} catch (const std::bad_alloc&) {
  Answer(NoMemory());
  return 0;
}

int Host::NotifyFd() {
  // Windows has its message queue instead: the application's loop calls DispatchDeviceChanges.
  Answer(Status::Fail(StatusCode::kIO, 0, "no notice descriptor on Windows"));
  return -1;
}

void Host::PostDeviceChange(unsigned event, unsigned deviceType, unsigned unitMask) try {
  Platform::DeviceNotices::Instance().Post(event, deviceType, unitMask, 0);
  Answer(Status());
} catch (const std::bad_alloc&) {
  Answer(NoMemory());
}

const char* Host::LastError() { return LastStatus().Text(); }

}  // namespace Kelvo
