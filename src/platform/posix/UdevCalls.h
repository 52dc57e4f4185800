// The libudev services the host layer uses, behind one table of function pointers like the
// system-call table, so that a test can stand in for udev (its database, its monitor) without
// any change to the code that asks. In a build without libudev every entry is null.
#pragma once

struct udev;
struct udev_device;
struct udev_enumerate;
struct udev_list_entry;
struct udev_monitor;
struct udev_queue;

namespace Kelvo {
namespace Udev {

// Entries are named after the libudev functions they stand for.
struct Table {
  struct udev* (*udev_new)();
  struct udev* (*udev_unref)(struct udev* context);
  // Whether the udev daemon runs: without it the database is empty and no event comes.
  struct udev_queue* (*udev_queue_new)(struct udev* context);
  int (*udev_queue_get_udev_is_active)(struct udev_queue* queue);
  struct udev_queue* (*udev_queue_unref)(struct udev_queue* queue);
  // Enumeration of the devices in the database.
  struct udev_enumerate* (*udev_enumerate_new)(struct udev* context);
  int (*udev_enumerate_add_match_subsystem)(struct udev_enumerate* list, const char* subsystem);
  int (*udev_enumerate_add_match_property)(struct udev_enumerate* list, const char* property,
                                           const char* value);
  int (*udev_enumerate_scan_devices)(struct udev_enumerate* list);
  struct udev_list_entry* (*udev_enumerate_get_list_entry)(struct udev_enumerate* list);
  struct udev_enumerate* (*udev_enumerate_unref)(struct udev_enumerate* list);
  struct udev_list_entry* (*udev_list_entry_get_next)(struct udev_list_entry* entry);
  const char* (*udev_list_entry_get_name)(struct udev_list_entry* entry);
  // One device and its properties (ACTION, DEVNAME, ID_CDROM, ...).
  struct udev_device* (*udev_device_new_from_syspath)(struct udev* context, const char* syspath);
  const char* (*udev_device_get_property_value)(struct udev_device* device, const char* key);
  struct udev_device* (*udev_device_unref)(struct udev_device* device);
  // The monitor of the daemon's events.
  struct udev_monitor* (*udev_monitor_new_from_netlink)(struct udev* context, const char* name);
  int (*udev_monitor_filter_add_match_subsystem_devtype)(struct udev_monitor* monitor,
                                                         const char* subsystem,
                                                         const char* devtype);
  int (*udev_monitor_enable_receiving)(struct udev_monitor* monitor);
  int (*udev_monitor_get_fd)(struct udev_monitor* monitor);
  struct udev_device* (*udev_monitor_receive_device)(struct udev_monitor* monitor);
  struct udev_monitor* (*udev_monitor_unref)(struct udev_monitor* monitor);
};

// The table in use. Tests may overwrite it and must restore it; everything else only reads it.
Table& Calls();

// The real services, all null when the library was built without libudev.
const Table& RealCalls();

// Whether `calls` has every entry: a table with a gap is treated as no udev at all.
bool Complete(const Table& calls);

}  // namespace Udev
}  // namespace Kelvo
