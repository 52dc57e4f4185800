// What the public Host API asks of a host layer: each change to the drive table with the reason
// it fails, and the device-change notices. platform/Host.cpp is the one front over them; posix/
// and win32/ each implement them for their host.
#pragma once

#include <cstdint>

#include "kelvo/DriveType.h"
#include "platform/Status.h"

namespace Kelvo {
namespace Platform {

// ---- per host: a failed change leaves the table as it was and queues no notice ----------

Status MountFolderSlot(char letter, const char* folder, DriveType type, const char* label,
                       unsigned options);
Status UnmountSlot(char letter);
Status AddCDDriveSlot(char letter, const char* device);
Status InsertDiscImage(char letter, const char* image);
Status EjectDiscFrom(char letter);

// Queues one broadcast for the listener.
void PostNotice(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags);
// Whether a dispatch is running (a procedure is being handed a notice).
bool DispatchingNotices();
// Hands the waiting notices to the listener; how many it delivered.
int DispatchNotices();
// The descriptor readable while notices wait, into `fd` (-1 when there is none).
Status NoticeFd(int* fd);

// ---- shared by every host (platform/Host.cpp) -------------------------------------------

constexpr uint16_t kFlagMedia = 0x0001;  // the change concerns a medium, not a whole drive

// Queues the volume notice `event` for drive number `drive`.
void Announce(unsigned event, int drive, uint16_t flags = 0);
// The drive number of `letter`, in either case.
Status DriveOf(char letter, int* drive);
// Whether the image at `source` (a full path) opens as a disc of at least one whole sector.
Status CheckDiscImage(const char* source);

}  // namespace Platform
}  // namespace Kelvo
