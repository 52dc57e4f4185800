// The public Host API over the host layer's drive-table changes and notices: each call's Status
// becomes its answer here, and stays behind for LastError.
#include "kelvo/Host.h"

#include <cerrno>
#include <new>
#include <string>

#include "platform/DiscReader.h"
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

namespace {

Status NoFormats(const Sys::Table&, const char*) {
  return Status::Fail(StatusCode::kBadInput, 0, "no disc-image format is known");
}

bool NoLabel(const Sys::Table&, const char*, bool, std::string*) {
  errno = EIO;
  return false;
}

constexpr DiscReader kNoReader = {NoFormats, NoLabel};
const DiscReader* g_discReader = &kNoReader;

}  // namespace

void UseDiscReader(const DiscReader& reader) { g_discReader = &reader; }

const DiscReader& Discs() { return *g_discReader; }

Status CheckDiscImage(const char* source) {
  return Discs().checkImage(*OS::SystemCallTable(), source);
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

// Runs one Host call through the host layer's guard and keeps its Status for LastError.
template <typename Call>
bool Run(Call call) {
  return Answer(GuardMemory(NoMemory(), call));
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

int Host::DispatchDeviceChanges() {
  int delivered = 0;
  Run([&] {
    if (Platform::DispatchingNotices()) {
      return Status::Fail(StatusCode::kBadInput, 0,
                          "device changes are being dispatched already; the notices wait");
    }
    delivered = Platform::DispatchNotices();
    return Status();
  });
  return delivered;
}

int Host::NotifyFd() {
  int fd = -1;
  Run([&] { return Platform::NoticeFd(&fd); });
  return fd;
}

void Host::PostDeviceChange(unsigned event, unsigned deviceType, unsigned unitMask) {
  Run([&] {
    Platform::PostNotice(event, deviceType, unitMask, 0);
    return Status();
  });
}

const char* Host::LastError() { return LastStatus().Text(); }

}  // namespace Kelvo
