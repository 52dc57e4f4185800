// The translation of udev block-device events, fed recorded property sets: media changes of a
// drive, drives plugged in and out, and everything the drive table must not act on.
#include <gtest/gtest.h>

#include "platform/posix/UdevEvent.h"

namespace Kelvo {
namespace Platform {
namespace {

using Kind = DriveChangeKind;

struct Case {
  const char* what;
  UdevProperties event;  // ACTION, SUBSYSTEM, DEVTYPE, DEVNAME, ID_CDROM, DISK_MEDIA_CHANGE,
                         // ID_CDROM_MEDIA
  Kind kind;
  const char* device;
};

TEST(UdevEventTest, TranslatesRecordedEvents) {
  const Case cases[] = {
      {"disc inserted",
       {"change", "block", "disk", "/dev/sr0", "1", "1", "1"},
       Kind::kMediaArrived,
       "/dev/sr0"},
      {"disc ejected",
       {"change", "block", "disk", "/dev/sr0", "1", "1", ""},
       Kind::kMediaRemoved,
       "/dev/sr0"},
      {"disc ejected, media flag 0",
       {"change", "block", "disk", "/dev/sr1", "1", "1", "0"},
       Kind::kMediaRemoved,
       "/dev/sr1"},
      {"kernel's own name for the node",
       {"change", "block", "disk", "sr2", "1", "1", "1"},
       Kind::kMediaArrived,
       "/dev/sr2"},
      {"drive plugged in",
       {"add", "block", "disk", "/dev/sr3", "1", "", ""},
       Kind::kDriveAdded,
       "/dev/sr3"},
      {"drive plugged in with a disc",
       {"add", "block", "disk", "/dev/sr3", "1", "", "1"},
       Kind::kDriveAdded,
       "/dev/sr3"},
      {"drive unplugged",
       {"remove", "block", "disk", "/dev/sr3", "1", "", ""},
       Kind::kDriveRemoved,
       "/dev/sr3"},
      {"drive unplugged, properties gone",
       {"remove", "block", "disk", "/dev/sr3", "", "", ""},
       Kind::kDriveRemoved,
       "/dev/sr3"},
      // Nothing for the table.
      {"change without a media change (udevadm trigger)",
       {"change", "block", "disk", "/dev/sr0", "1", "", "1"},
       Kind::kNone,
       ""},
      {"eject button pressed",
       {"change", "block", "disk", "/dev/sr0", "1", "0", "1"},
       Kind::kNone,
       ""},
      {"a hard disk plugged in", {"add", "block", "disk", "/dev/sdb", "", "", ""}, Kind::kNone, ""},
      {"a partition of a disc",
       {"add", "block", "partition", "/dev/sr0p1", "1", "", ""},
       Kind::kNone,
       ""},
      {"another subsystem", {"add", "scsi_generic", "", "/dev/sg0", "1", "", ""}, Kind::kNone, ""},
      {"no node", {"change", "block", "disk", "", "1", "1", "1"}, Kind::kNone, ""},
      {"bind", {"bind", "block", "disk", "/dev/sr0", "1", "", ""}, Kind::kNone, ""},
      {"move", {"move", "block", "disk", "/dev/sr0", "1", "1", "1"}, Kind::kNone, ""},
      {"no action", {"", "block", "disk", "/dev/sr0", "1", "1", "1"}, Kind::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriveChange change = TranslateUdevEvent(c.event);
    EXPECT_EQ(change.kind, c.kind);
    EXPECT_EQ(change.device, c.device);
  }
}

}  // namespace
}  // namespace Platform
}  // namespace Kelvo
