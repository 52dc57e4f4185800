// What one udev event about a block device means for the drive table. A pure translation of
// the event's properties, so that recorded property sets can be fed to it.
#pragma once

#include <string>

namespace Kelvo {
namespace Platform {

// The properties of one event that the translation reads; an absent property is empty.
struct UdevProperties {
  std::string action;           // ACTION: add, remove, change, ...
  std::string subsystem;        // SUBSYSTEM
  std::string devtype;          // DEVTYPE
  std::string devname;          // DEVNAME: /dev/sr0 (a name without folder is taken in /dev)
  std::string idCdrom;          // ID_CDROM: 1 for an optical drive
  std::string diskMediaChange;  // DISK_MEDIA_CHANGE: 1 when the kernel saw the medium change
  std::string idCdromMedia;     // ID_CDROM_MEDIA: 1 while a disc is in the drive
};

enum class DriveChangeKind {
  kNone,          // nothing for the drive table
  kMediaArrived,  // a disc came into the drive `device`
  kMediaRemoved,  // the disc of `device` went
  kDriveAdded,    // an optical drive `device` was plugged in
  kDriveRemoved,  // the drive `device` went, whatever kind it was
};

struct DriveChange {
  DriveChangeKind kind = DriveChangeKind::kNone;
  std::string device;  // the device node, absolute
};

// A device node's path: udev names it whole (/dev/sr0), the kernel inside /dev (sr0).
std::string AbsoluteDeviceNode(const std::string& name);

// block/disk events only: a change with DISK_MEDIA_CHANGE=1 is an arrival when
// ID_CDROM_MEDIA=1 and a removal otherwise; an add with ID_CDROM=1 is a new drive; a remove
// is a drive gone. Everything else (partitions, other changes, events without DEVNAME) is
// kNone. Which letter a device has is for the caller to find.
DriveChange TranslateUdevEvent(const UdevProperties& event);

}  // namespace Platform
}  // namespace Kelvo
