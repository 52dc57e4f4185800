// Which optical drives the host has, for the drive table at load: udev's database where its
// daemon runs, else the kernel's /dev/sr0 .. /dev/sr31.
#pragma once

#include <string>
#include <vector>

namespace Kelvo {
namespace Platform {

class UdevContext;

// The device nodes of the optical drives, in a stable order (by node, numbers by value: sr2
// before sr10), each a block device with a path the drive table can hold, none twice. udev's
// list when it names any drive; otherwise the /dev/sr* nodes.
std::vector<std::string> FindOpticalDrives(const UdevContext& udev);

// Whether `a` comes before `b` in that order.
bool DeviceNodeBefore(const std::string& a, const std::string& b);

// Whether `path` names a block device whose path fits the drive table's records.
bool UsableDeviceNode(const std::string& path);

}  // namespace Platform
}  // namespace Kelvo
