// The process's one libudev table: the real functions where the build found libudev, else
// none, which the callers read as a host without udev.
#include "platform/posix/UdevCalls.h"

#ifdef KELVO_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace Kelvo {
namespace Udev {
namespace {

constexpr Table RealTable() {
  Table t{};
#ifdef KELVO_HAVE_LIBUDEV
  t.udev_new = ::udev_new;
  t.udev_unref = ::udev_unref;
  t.udev_queue_new = ::udev_queue_new;
  t.udev_queue_get_udev_is_active = ::udev_queue_get_udev_is_active;
  t.udev_queue_unref = ::udev_queue_unref;
  t.udev_enumerate_new = ::udev_enumerate_new;
  t.udev_enumerate_add_match_subsystem = ::udev_enumerate_add_match_subsystem;
  t.udev_enumerate_add_match_property = ::udev_enumerate_add_match_property;
  t.udev_enumerate_scan_devices = ::udev_enumerate_scan_devices;
  t.udev_enumerate_get_list_entry = ::udev_enumerate_get_list_entry;
  t.udev_enumerate_unref = ::udev_enumerate_unref;
  t.udev_list_entry_get_next = ::udev_list_entry_get_next;
  t.udev_list_entry_get_name = ::udev_list_entry_get_name;
  t.udev_device_new_from_syspath = ::udev_device_new_from_syspath;
  t.udev_device_get_property_value = ::udev_device_get_property_value;
  t.udev_device_unref = ::udev_device_unref;
  t.udev_monitor_new_from_netlink = ::udev_monitor_new_from_netlink;
  t.udev_monitor_filter_add_match_subsystem_devtype =
      ::udev_monitor_filter_add_match_subsystem_devtype;
  t.udev_monitor_enable_receiving = ::udev_monitor_enable_receiving;
  t.udev_monitor_get_fd = ::udev_monitor_get_fd;
  t.udev_monitor_receive_device = ::udev_monitor_receive_device;
  t.udev_monitor_unref = ::udev_monitor_unref;
#endif
  return t;
}

constexpr Table kReal = RealTable();

Table table = kReal;

}  // namespace

Table& Calls() { return table; }

const Table& RealCalls() { return kReal; }

bool Complete(const Table& c) {
  return c.udev_new && c.udev_unref && c.udev_queue_new && c.udev_queue_get_udev_is_active &&
         c.udev_queue_unref && c.udev_enumerate_new && c.udev_enumerate_add_match_subsystem &&
         c.udev_enumerate_add_match_property && c.udev_enumerate_scan_devices &&
         c.udev_enumerate_get_list_entry && c.udev_enumerate_unref && c.udev_list_entry_get_next &&
         c.udev_list_entry_get_name && c.udev_device_new_from_syspath &&
         c.udev_device_get_property_value && c.udev_device_unref &&
         c.udev_monitor_new_from_netlink && c.udev_monitor_filter_add_match_subsystem_devtype &&
         c.udev_monitor_enable_receiving && c.udev_monitor_get_fd &&
         c.udev_monitor_receive_device && c.udev_monitor_unref;
}

}  // namespace Udev
}  // namespace Kelvo
