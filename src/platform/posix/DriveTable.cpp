// The drive table's storage, its initial contents (C: is "/", the optical drives found from D:
// on) and its view for the CD access module.
#include "platform/posix/DriveTable.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/HostServices.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/posix/DriveWatch.h"
#include "platform/posix/OpticalDiscovery.h"
#include "platform/posix/OpticalDrive.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kDriveC = 2;
constexpr int kDriveD = 3;

}  // namespace

DriveTable& DriveTable::Instance() {
  static DriveTable table;
  return table;
}

DriveSlot FolderSlot(const std::string& folder, DriveType type, const std::string& label,
                     bool wideLinks) {
  DriveSlot slot;
  slot.kind = SlotKind::Folder;
  slot.type = type;
  slot.folder = folder;
  slot.label = label;
  slot.wideLinks = wideLinks;
  return slot;
}

DriveSlot CDDriveSlot(const std::string& device) {
  DriveSlot slot;
  slot.kind = SlotKind::CDDrive;
  slot.type = DRIVE_CDROM;
  slot.device = device;
  slot.devicePresent = !device.empty() && OpticalDiscPresent(device);
  return slot;
}

DriveTable::DriveTable() {
  Put(kDriveC, FolderSlot("/", DRIVE_FIXED, ""));
  // The watch starts first: a drive plugged in while the others are looked for is then heard.
  const DriveWatch& watch = DriveWatch::Instance();
  for (const std::string& device : FindOpticalDrives(watch.Udev())) {
    const int free = FreeSlotFromD();
    if (free < 0) break;
    Put(free, CDDriveSlot(device));
  }
}

int DriveTable::FreeSlotFromD() const {
  for (int n = kDriveD; n < kDriveCount; ++n) {
    if (m_slots[n].kind == SlotKind::Empty) return n;
  }
  return -1;
}

DriveFolders DriveTable::Folders() const {
  DriveFolders folders;
  for (int n = 0; n < kDriveCount; ++n) {
    if (m_slots[n].kind == SlotKind::Folder) folders[n] = m_slots[n].folder;
  }
  return folders;
}

void DriveTable::Put(int drive, DriveSlot&& slot) noexcept {
  // The generation survives the slot, so a reader that kept the old one sees the change.
  slot.generation = m_slots[drive].generation + 1;
  m_slots[drive] = std::move(slot);
}

void DriveTable::SetDevicePresent(int drive, bool present) noexcept {
  if (m_slots[drive].devicePresent == present) return;
  m_slots[drive].devicePresent = present;
  ++m_slots[drive].generation;
}

void DriveTable::SetImage(int drive, std::string&& image) noexcept {
  m_slots[drive].image = std::move(image);
  ++m_slots[drive].generation;
}

void DriveTable::Clear(int drive) noexcept { Put(drive, DriveSlot()); }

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

const DiscSlots* HostService::DriveTableDiscSlots() { return &Platform::DriveTable::Instance(); }

}  // namespace Kelvo
