// The drive table's storage, its initial contents (C: is "/", optical drives from D: on) and
// its view for the CD access module.
#include "platform/posix/DriveTable.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/posix/OpticalDrive.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;
constexpr int kOpticalProbeCount = 32;  // /dev/sr0 .. /dev/sr31

}  // namespace

int DriveNumber(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

DriveTable& DriveTable::Instance() {
  static DriveTable table;
  return table;
}

DriveTable::DriveTable() {
  SetFolder(kDriveC, "/", DRIVE_FIXED, "");
  int next = kDriveD;
  for (int n = 0; n < kOpticalProbeCount && next < kDriveCount; ++n) {
    char device[32];
    std::snprintf(device, sizeof device, "/dev/sr%d", n);
    struct stat status;
    if (Sys::Calls().fstatat(AT_FDCWD, device, &status, 0) != 0 || !S_ISBLK(status.st_mode)) {
      continue;
    }
    while (next < kDriveCount && m_slots[next].kind != SlotKind::Empty) ++next;
    if (next < kDriveCount) SetCDDrive(next++, device);
  }
}

DriveFolders DriveTable::Folders() const {
  DriveFolders folders;
  for (int n = 0; n < kDriveCount; ++n) {
    if (m_slots[n].kind == SlotKind::Folder) folders[n] = m_slots[n].folder;
  }
  return folders;
}

void DriveTable::SetFolder(int drive, const std::string& folder, DriveType type,
                           const std::string& label) {
  Clear(drive);
  DriveSlot& slot = m_slots[drive];
  slot.kind = SlotKind::Folder;
  slot.type = type;
  slot.folder = folder;
  slot.label = label;
}

void DriveTable::SetCDDrive(int drive, const std::string& device) {
  Clear(drive);
  DriveSlot& slot = m_slots[drive];
  slot.kind = SlotKind::CDDrive;
  slot.type = DRIVE_CDROM;
  slot.device = device;
  slot.devicePresent = !device.empty() && OpticalDiscPresent(device);
}

void DriveTable::SetDevicePresent(int drive, bool present) {
  if (m_slots[drive].devicePresent == present) return;
  m_slots[drive].devicePresent = present;
  ++m_slots[drive].generation;
}

void DriveTable::SetImage(int drive, const std::string& image) {
  m_slots[drive].image = image;
  ++m_slots[drive].generation;
}

void DriveTable::Clear(int drive) {
  // The generation survives the slot, so a reader that kept the old one sees the change.
  const unsigned generation = m_slots[drive].generation;
  m_slots[drive] = DriveSlot();
  m_slots[drive].generation = generation + 1;
}

bool DriveTable::Describe(int drive, DiscSlot* out) const {
  if (drive < 0 || drive >= kDriveCount || out == nullptr) return false;
  const DriveSlot& slot = m_slots[drive];
  std::memset(out, 0, sizeof *out);
  out->isCDDrive = slot.kind == SlotKind::CDDrive;
  out->hasDisc = slot.HasDisc();
  out->isDevice = out->isCDDrive && !slot.device.empty();
  out->generation = slot.generation;
  const std::string& source = out->isDevice ? slot.device : slot.image;
  // Sources longer than the record are refused when they enter the table.
  if ((out->hasDisc || out->isDevice) && source.size() < sizeof out->source) {
    std::memcpy(out->source, source.data(), source.size());
  }
  return true;
}

unsigned DriveTable::Generation(int drive) const {
  if (drive < 0 || drive >= kDriveCount) return 0;
  return m_slots[drive].generation;
}

}  // namespace Platform

const DiscSlots* OS::DriveTableDiscSlots() { return &Platform::DriveTable::Instance(); }

}  // namespace Kelvo
