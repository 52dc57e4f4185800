// The translation of udev block-device events into drive-table changes.
#include "platform/posix/UdevEvent.h"

namespace Kelvo {
namespace Platform {

std::string AbsoluteDeviceNode(const std::string& name) {
  return name.empty() || name[0] == '/' ? name : "/dev/" + name;
}

DriveChange TranslateUdevEvent(const UdevProperties& event) {
  DriveChange change;
  if (event.subsystem != "block" || event.devtype != "disk" || event.devname.empty()) {
    return change;
  }
  DriveChangeKind kind = DriveChangeKind::kNone;
  if (event.action == "change" && event.diskMediaChange == "1") {
    kind =
        event.idCdromMedia == "1" ? DriveChangeKind::kMediaArrived : DriveChangeKind::kMediaRemoved;
  } else if (event.action == "add" && event.idCdrom == "1") {
    kind = DriveChangeKind::kDriveAdded;
  } else if (event.action == "remove") {
    kind = DriveChangeKind::kDriveRemoved;
  }
  if (kind == DriveChangeKind::kNone) return change;
  change.kind = kind;
  change.device = AbsoluteDeviceNode(event.devname);
  return change;
}

}  // namespace Platform
}  // namespace Kelvo
