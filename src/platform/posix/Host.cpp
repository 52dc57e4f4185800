// The public Host API: the application's changes to the drive table, each checked against the
// slot's state and announced with one device-change notice.
#include "kelvo/Host.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/OS.h"
#include "platform/disc/SectorSource.h"
#include "platform/posix/DriveTable.h"
#include "platform/posix/NoticeQueue.h"
#include "platform/posix/OpticalDrive.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace {

using Platform::DriveTable;
using Platform::SlotKind;

constexpr uint16_t kFlagMedia = 0x0001;  // the change concerns a medium, not a whole drive

void Announce(unsigned event, int drive, uint16_t flags = 0) {
  Platform::NoticeQueue::Instance().Post(event, OS::kDbtDevtypVolume, 1u << drive, flags);
}

// The canonical absolute path of an existing `path` whose type passes `wanted`; empty when
// there is none or it would not fit the table's 1024-character records.
std::string Canonical(const char* path, bool (*wanted)(mode_t)) {
  if (path == nullptr || path[0] == '\0') return std::string();
  std::unique_ptr<char, decltype(&std::free)> resolved(Sys::Calls().realpath(path, nullptr),
                                                       &std::free);
  if (resolved == nullptr) return std::string();
  struct stat status;
  if (Sys::Calls().fstatat(AT_FDCWD, resolved.get(), &status, 0) != 0 || !wanted(status.st_mode)) {
    return std::string();
  }
  std::string text(resolved.get());
  return text.size() < OS::kMaxHostPath ? text : std::string();
}

bool IsFolder(mode_t mode) { return S_ISDIR(mode); }
bool IsFile(mode_t mode) { return S_ISREG(mode); }
bool IsBlockDevice(mode_t mode) { return S_ISBLK(mode); }

// The drive number of `letter` when its slot is of `kind`, else -1.
int DriveOfKind(char letter, SlotKind kind) {
  const int drive = Platform::DriveNumber(letter);
  if (drive < 0 || DriveTable::Instance().Slot(drive).kind != kind) return -1;
  return drive;
}

}  // namespace

bool Host::MountFolder(char letter, const char* folder, DriveType type, const char* label) {
  const int drive = DriveOfKind(letter, SlotKind::Empty);
  if (drive < 0) return false;
  if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_REMOTE &&
      type != DRIVE_RAMDISK) {
    return false;
  }
  const std::string root = Canonical(folder, IsFolder);
  if (root.empty()) return false;
  DriveTable::Instance().SetFolder(drive, root, type, label == nullptr ? "" : label);
  Announce(OS::kDbtDeviceArrival, drive);
  return true;
}

bool Host::Unmount(char letter) {
  const int drive = Platform::DriveNumber(letter);
  if (drive < 0) return false;
  DriveTable& table = DriveTable::Instance();
  if (table.Slot(drive).kind == SlotKind::Empty) return false;
  table.Clear(drive);
  Announce(OS::kDbtDeviceRemoveComplete, drive);
  return true;
}

bool Host::AddCDDrive(char letter, const char* device) {
  const int drive = DriveOfKind(letter, SlotKind::Empty);
  if (drive < 0) return false;
  std::string source;
  if (device != nullptr) {
    source = Canonical(device, IsBlockDevice);
    if (source.empty()) return false;
  }
  DriveTable::Instance().SetCDDrive(drive, source);
  Announce(OS::kDbtDeviceArrival, drive);
  return true;
}

bool Host::InsertDisc(char letter, const char* image) {
  const int drive = DriveOfKind(letter, SlotKind::CDDrive);
  if (drive < 0) return false;
  DriveTable& table = DriveTable::Instance();
  const Platform::DriveSlot& slot = table.Slot(drive);
  if (!slot.device.empty() || !slot.image.empty()) return false;
  // Kept as a canonical path, so a later change of directory cannot change the disc.
  const std::string source = Canonical(image, IsFile);
  if (source.empty()) return false;
  // A file without one whole sector is no disc, whatever the reader makes of it.
  const std::unique_ptr<SectorSource> disc =
      SectorSource::Open(Sys::Calls(), source.c_str(), false);
  if (disc == nullptr || disc->SectorCount() == 0) return false;
  table.SetImage(drive, source);
  Announce(OS::kDbtDeviceArrival, drive, kFlagMedia);
  return true;
}

bool Host::EjectDisc(char letter) {
  const int drive = DriveOfKind(letter, SlotKind::CDDrive);
  if (drive < 0) return false;
  DriveTable& table = DriveTable::Instance();
  const Platform::DriveSlot& slot = table.Slot(drive);
  if (!slot.device.empty()) {
    if (!slot.devicePresent || !Platform::EjectOpticalDisc(slot.device)) return false;
    table.SetDevicePresent(drive, false);
  } else if (!slot.image.empty()) {
    table.SetImage(drive, std::string());
  } else {
    return false;
  }
  Announce(OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
  return true;
}

int Host::DispatchDeviceChanges() {
  // Discs put into or taken out of optical drives by hand are noticed here, as the host's
  // own broadcasts would announce them.
  DriveTable& table = DriveTable::Instance();
  for (int drive = 0; drive < Platform::kDriveCount; ++drive) {
    const Platform::DriveSlot& slot = table.Slot(drive);
    if (slot.kind != SlotKind::CDDrive || slot.device.empty()) continue;
    const bool present = Platform::OpticalDiscPresent(slot.device);
    if (present == slot.devicePresent) continue;
    table.SetDevicePresent(drive, present);
    Announce(present ? OS::kDbtDeviceArrival : OS::kDbtDeviceRemoveComplete, drive, kFlagMedia);
  }
  return Platform::NoticeQueue::Instance().Dispatch();
}

int Host::NotifyFd() { return Platform::NoticeQueue::Instance().Fd(); }

void Host::PostDeviceChange(unsigned event, unsigned deviceType, unsigned unitMask) {
  Platform::NoticeQueue::Instance().Post(event, deviceType, unitMask, 0);
}

}  // namespace Kelvo
