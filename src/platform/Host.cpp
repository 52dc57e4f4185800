// The public Host API over the host layer's drive-table changes and notices: each call's Status
// becomes its answer here, and stays behind for LastError.
#include "kelvo/Host.h"

#include <cerrno>
#include <memory>
#include <new>

#include "disc/SectorSource.h"
#include "platform/DiscSlots.h"
#include "platform/DriveLetter.h"
#include "platform/HostDrives.h"
#include "platform/OS.h"
#include "platform/Status.h"

namespace Kelvo {
namespace Platform {

void Announce(unsigned event, int drive, uint16_t flags) {
  PostNotice(event, OS::kDbtDevtypVolume, 1u << drive, flags);
}

Status DriveOf(char letter, int* drive) {
  *drive = DriveNumber(letter);
  if (*drive >= 0) return Status();
  return Status::Fail(StatusCode::kBadInput, 0, "character %d is not a drive letter",
                      static_cast<unsigned char>(letter));
}

Status CheckDiscImage(const char* source) {
  Status status;
  const std::unique_ptr<SectorSource> disc =
      SectorSource::Open(*OS::SystemCallTable(), source, false, &status);
  if (disc == nullptr) return status;
  // A file without one whole sector is no disc, whatever the reader makes of it.
  if (disc->SectorCount() == 0) {
    return Status::Fail(StatusCode::kCorrupt, 0, "the disc holds no whole sector");
  }
  return Status();
}

}  // namespace Platform

namespace {

Status& LastStatus() {
  static Status last;
  return last;
}

// The one place where a Host call's Status becomes its answer.
bool Answer(const Status& status) {
  LastStatus() = status;
  return status.Ok();
}

Status NoMemory() { return Status::Fail(StatusCode::kNoMemory, ENOMEM, "out of memory"); }

// Runs one Host call and keeps its Status for LastError; what its standard containers throw
// when memory runs out is caught here (see Status.h).
template <typename Call>
bool Run(Call call) {
  try {
    return Answer(call());
  } catch (const std::bad_alloc&) {
    return Answer(NoMemory());
  }
}

}  // namespace

bool Host::MountFolder(char letter, const char* folder, DriveType type, const char* label,
                       unsigned options) {
  return Run([&] { return Platform::MountFolderSlot(letter, folder, type, label, options); });
}

bool Host::Unmount(char letter) {
  return Run([&] { return Platform::UnmountSlot(letter); });
}

bool Host::AddCDDrive(char letter, const char* device) {
  return Run([&] { return Platform::AddCDDriveSlot(letter, device); });
}

bool Host::InsertDisc(char letter, const char* image) {
  return Run([&] { return Platform::InsertDiscImage(letter, image); });
}

bool Host::EjectDisc(char letter) {
  return Run([&] { return Platform::EjectDiscFrom(letter); });
}

int Host::DispatchDeviceChanges() try {
  if (Platform::DispatchingNotices()) {
    Answer(Status::Fail(StatusCode::kBadInput, 0,
                        "device changes are being dispatched already; the notices wait"));
    return 0;
  }
  const int delivered = Platform::DispatchNotices();
  Answer(Status());
  return delivered;
} catch (const std::bad_alloc&) {
  Answer(NoMemory());
  return 0;
}

int Host::NotifyFd() {
  int fd = -1;
  Answer(Platform::NoticeFd(&fd));
  return fd;
}

void Host::PostDeviceChange(unsigned event, unsigned deviceType, unsigned unitMask) try {
  Platform::PostNotice(event, deviceType, unitMask, 0);
  Answer(Status());
} catch (const std::bad_alloc&) {
  Answer(NoMemory());
}

const char* Host::LastError() { return LastStatus().Text(); }

}  // namespace Kelvo
