// udev's daemon state, its database of optical drives and its monitor, through the table.
#include "platform/posix/UdevDevices.h"

#include <fcntl.h>

#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

std::string Property(const Udev::Table& calls, struct udev_device* device, const char* key) {
  const char* value = calls.udev_device_get_property_value(device, key);
  return value != nullptr ? value : "";
}

}  // namespace

UdevContext::UdevContext() : m_calls(Udev::Calls()) {
  if (Udev::Complete(m_calls)) m_context = m_calls.udev_new();
}

UdevContext::~UdevContext() {
  if (m_context != nullptr) m_calls.udev_unref(m_context);
}

bool UdevContext::DaemonActive() const {
  if (m_context == nullptr) return false;
  struct udev_queue* queue = m_calls.udev_queue_new(m_context);
  if (queue == nullptr) return false;
  const bool active = m_calls.udev_queue_get_udev_is_active(queue) > 0;
  m_calls.udev_queue_unref(queue);
  return active;
}

std::vector<std::string> UdevOpticalDrives(const UdevContext& context) {
  std::vector<std::string> devices;
  if (!context.Usable()) return devices;
  const Udev::Table& calls = context.Calls();
  struct udev_enumerate* list = calls.udev_enumerate_new(context.Get());
  if (list == nullptr) return devices;
  if (calls.udev_enumerate_add_match_subsystem(list, "block") >= 0 &&
      calls.udev_enumerate_add_match_property(list, "ID_CDROM", "1") >= 0 &&
      calls.udev_enumerate_scan_devices(list) >= 0) {
    for (struct udev_list_entry* entry = calls.udev_enumerate_get_list_entry(list);
         entry != nullptr; entry = calls.udev_list_entry_get_next(entry)) {
      const char* syspath = calls.udev_list_entry_get_name(entry);
      if (syspath == nullptr) continue;
      struct udev_device* device = calls.udev_device_new_from_syspath(context.Get(), syspath);
      if (device == nullptr) continue;
      // Partitions of a disc carry ID_CDROM too; the drive is the whole disk.
      const std::string name = Property(calls, device, "DEVNAME");
      if (Property(calls, device, "DEVTYPE") == "disk" && !name.empty()) {
        devices.push_back(AbsoluteDeviceNode(name));
      }
      calls.udev_device_unref(device);
    }
  }
  calls.udev_enumerate_unref(list);
  return devices;
}

UdevMonitor::UdevMonitor(const UdevContext& context) : m_context(context) {
  if (!context.Usable()) return;
  const Udev::Table& calls = context.Calls();
  m_monitor = calls.udev_monitor_new_from_netlink(context.Get(), "udev");
  if (m_monitor == nullptr) return;
  if (calls.udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk") < 0 ||
      calls.udev_monitor_enable_receiving(m_monitor) < 0) {
    return;
  }
  const int fd = calls.udev_monitor_get_fd(m_monitor);
  // Events are taken only when the application dispatches, which must never wait for one.
  const int flags = fd >= 0 ? Sys::Calls().fcntl(fd, F_GETFL, 0) : -1;
  if (flags >= 0 &&
      ((flags & O_NONBLOCK) != 0 || Sys::Calls().fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0)) {
    m_fd = fd;
  }
}

UdevMonitor::~UdevMonitor() {
  if (m_monitor != nullptr) m_context.Calls().udev_monitor_unref(m_monitor);
}

bool UdevMonitor::Receive(UdevProperties* out) {
  if (m_fd < 0) return false;
  const Udev::Table& calls = m_context.Calls();
  // The socket does not block: null means nothing waits.
  struct udev_device* device = calls.udev_monitor_receive_device(m_monitor);
  if (device == nullptr) return false;
  out->action = Property(calls, device, "ACTION");
  out->subsystem = Property(calls, device, "SUBSYSTEM");
  out->devtype = Property(calls, device, "DEVTYPE");
  out->devname = Property(calls, device, "DEVNAME");
  out->idCdrom = Property(calls, device, "ID_CDROM");
  out->diskMediaChange = Property(calls, device, "DISK_MEDIA_CHANGE");
  out->idCdromMedia = Property(calls, device, "ID_CDROM_MEDIA");
  calls.udev_device_unref(device);
  return true;
}

}  // namespace Platform
}  // namespace Kelvo
