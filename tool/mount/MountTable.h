// The kernel's table of this process's mounts (/proc/self/mountinfo), as kelvo mount and
// kelvo umount ask it: what is mounted on a folder, and whether it is one of kelvo's own.
#pragma once

#include <string>

namespace KelvoTool {

// The file-system name and subtype kelvo mount gives its mounts, by which they are told apart.
constexpr const char* kMountFsName = "kelvo";
constexpr const char* kMountFsType = "fuse.kelvo";

struct MountEntry {
  std::string fsType;  // "fuse.kelvo", "tmpfs", ...
  std::string source;  // the mount's source ("kelvo" for kelvo's own)
  std::string device;  // its file system's device, "MAJOR:MINOR"
};

// The mount on top of the absolute folder `folder` (the last one mounted there); false when
// nothing is mounted on it or the table cannot be read.
bool FindMount(const std::string& folder, MountEntry* entry);

// Whether `entry` is a mount that kelvo mount made.
bool IsKelvoMount(const MountEntry& entry);

// Unmounts the absolute folder `folder`, also when its server has ended: root does it
// directly, everyone else through fusermount3 (whose own complaints are not shown). False,
// with the errno into `error` (0 when fusermount3 failed), when it stays mounted.
bool UnmountFolder(const std::string& folder, int* error);

}  // namespace KelvoTool
