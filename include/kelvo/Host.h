// The drive table of the host: which letters are folder drives, which are CD-ROM drives and
// what disc they hold. Every change queues a device-change notice, delivered to the library's
// listener only inside DispatchDeviceChanges.
//
// Letters are accepted in either case. Nothing throws; a bad letter, a missing folder or image,
// or a letter in the wrong state is refused with false, and LastError says why. Call from the
// thread that loaded the library.
#pragma once

#include "kelvo/DriveType.h"
#include "kelvo/Export.h"

namespace Kelvo {
namespace Host {

// Options of MountFolder, or-ed together.
enum MountOption : unsigned {
  // Symbolic links inside the folder are followed wherever they lead, also out of it (a file
  // server's "wide links"). For folders of the application's own only. Without it a link is
  // followed only while it leads to a place inside the folder; one that leads out names
  // nothing the library will open, list, stat or change (the link itself can still be listed,
  // deleted or moved).
  kMountWideLinks = 0x1,
};

// Makes `letter` a folder drive whose root is the host folder `folder`. `options`: MountOption
// bits; an unknown bit is refused. (DRIVE_FIXED is the enumerator here also where <windows.h>
// made it a macro: see DriveType.h.)
#pragma push_macro("DRIVE_FIXED")
#undef DRIVE_FIXED
KELVO_API bool MountFolder(char letter, const char* folder, DriveType type = DRIVE_FIXED,
                           const char* label = "", unsigned options = 0);
#pragma pop_macro("DRIVE_FIXED")
// Empties the slot of a folder drive or a CD-ROM drive.
KELVO_API bool Unmount(char letter);
// Makes `letter` a CD-ROM drive: for disc images when `device` is null, else an optical drive.
KELVO_API bool AddCDDrive(char letter, const char* device = nullptr);
// Puts a disc image (plain 2048-byte sectors, or a .cue sheet) into an empty image drive. The
// image must open as a disc of at least one whole sector; the drive keeps its canonical path.
KELVO_API bool InsertDisc(char letter, const char* image);
// Takes the disc out of a CD-ROM drive that holds one (an optical drive is asked to eject).
KELVO_API bool EjectDisc(char letter);

// Hands every notice waiting at the call, in order, to the listener; answers how many were
// delivered. Notices that find no listener are dropped. Notices posted while it runs (a
// listener may change the drive table) wait for the next call, and NotifyFd stays readable.
// Discs put into or taken out of optical drives by hand are noticed here too. A call from
// inside a registry callback that a dispatch is running is refused: it answers 0 and the
// notices wait for the next call.
KELVO_API int DispatchDeviceChanges();
// A descriptor that is readable while notices wait, for poll/select loops. It is readable too
// while the host's device events wait or a question to the optical drives is due: dispatch
// then, though the dispatch may deliver nothing.
KELVO_API int NotifyFd();
// Queues any device-change broadcast: `event` 0x8000 arrival, 0x8004 removal; `deviceType` 2
// for volumes; `unitMask` bit n for drive letter 'A' + n.
KELVO_API void PostDeviceChange(unsigned event, unsigned deviceType, unsigned unitMask);

// Why the last call of another Host function failed, for people to read: "drive Q: is in use",
// "cannot find /tmp/x.cue: No such file or directory", "cue sheet line 3: bad INDEX", ...; empty
// when that call succeeded. Never null. The text belongs to the library and stays valid until
// the next call of another Host function. Its wording may change; it is no contract.
KELVO_API const char* LastError();

}  // namespace Host
}  // namespace Kelvo
