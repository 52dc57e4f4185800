// Finding the optical drives: udev's database, or the kernel's sr nodes, put in node order.
#include "platform/posix/OpticalDiscovery.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/OS.h"
#include "platform/posix/Syscalls.h"
#include "platform/posix/UdevDevices.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kSrNodeCount = 32;  // /dev/sr0 .. /dev/sr31

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> SrNodes() {
  std::vector<std::string> nodes;
  for (int n = 0; n < kSrNodeCount; ++n) {
    char device[32];
    std::snprintf(device, sizeof device, "/dev/sr%d", n);
    nodes.push_back(device);
  }
  return nodes;
}

// Keeps the usable nodes, in order, each once.
std::vector<std::string> Usable(std::vector<std::string> nodes) {
  nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                             [](const std::string& node) { return !UsableDeviceNode(node); }),
              nodes.end());
  std::sort(nodes.begin(), nodes.end(), DeviceNodeBefore);
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

}  // namespace

bool DeviceNodeBefore(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Runs of digits compare by value: without their leading zeros, the longer is larger.
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      size_t startA = i;
      size_t startB = j;
      while (startA + 1 < endA && a[startA] == '0') ++startA;
      while (startB + 1 < endB && b[startB] == '0') ++startB;
      const std::string runA = a.substr(startA, endA - startA);
      const std::string runB = b.substr(startB, endB - startB);
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      if (runA != runB) return runA < runB;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Equal by value ("sr01", "sr1"): byte order keeps the order total.
  return a < b;
}

bool UsableDeviceNode(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() >= OS::kMaxHostPath) return false;
  struct stat status;
  return Sys::Calls().fstatat(AT_FDCWD, path.c_str(), &status, 0) == 0 && S_ISBLK(status.st_mode);
}

std::vector<std::string> FindOpticalDrives(const UdevContext& udev) {
  std::vector<std::string> drives;
  if (udev.DaemonActive()) drives = Usable(UdevOpticalDrives(udev));
  if (drives.empty()) drives = Usable(SrNodes());
  return drives;
}

}  // namespace Platform
}  // namespace Kelvo
