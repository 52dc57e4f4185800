// A udev of the test's own in the libudev table: whether its daemon runs, the devices its
// database lists and the events its monitor hands out, each a set of properties. The monitor's
// descriptor is an eventfd, readable exactly while events wait. Every object the code makes
// is counted, so a test can see that each one was released.
#pragma once

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/UdevCalls.h"

namespace KelvoTest {

using UdevProperties = std::map<std::string, std::string>;

class FakeUdev {
 public:
  FakeUdev() : m_saved(Kelvo::Udev::Calls()) {
    State() = Data();
    State().monitorFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Kelvo::Udev::Calls() = Table();
  }
  ~FakeUdev() {
    Kelvo::Udev::Calls() = m_saved;
    close(State().monitorFd);
  }
  FakeUdev(const FakeUdev&) = delete;
  FakeUdev& operator=(const FakeUdev&) = delete;

  void SetDaemonActive(bool active) { State().active = active; }
  // A device of the database, listed under `syspath`.
  void AddListed(const std::string& syspath, const UdevProperties& properties) {
    State().listed.push_back({syspath, properties});
  }
  // An event the monitor hands out next.
  void Send(const UdevProperties& properties) {
    State().events.push_back(properties);
    const uint64_t one = 1;
    EXPECT_EQ(write(State().monitorFd, &one, sizeof one), ssize_t(sizeof one));
  }
  int MonitorFd() const { return State().monitorFd; }
  // Objects made and not yet released.
  int Alive() const { return State().alive; }
  // Whether the monitor was asked for block/disk events and started.
  bool MonitorFiltered() const { return State().filtered && State().receiving; }

 private:
  struct Device {
    UdevProperties properties;
  };
  struct Listed {
    std::string syspath;
    UdevProperties properties;
  };
  struct Data {
    bool active = false;
    std::vector<Listed> listed;
    std::deque<UdevProperties> events;
    int monitorFd = -1;
    int alive = 0;
    bool filtered = false;
    bool receiving = false;
    // The enumeration's list entries point into this.
    std::vector<std::string> names;
  };
  static Data& State() {
    static Data data;
    return data;
  }
  template <typename T>
  static T* Token() {
    ++State().alive;
    static char token;
    return reinterpret_cast<T*>(&token);
  }
  template <typename T>
  static T* Release(T*) {
    --State().alive;
    return nullptr;
  }
  static struct udev_device* Make(const UdevProperties& properties) {
    ++State().alive;
    return reinterpret_cast<struct udev_device*>(new Device{properties});
  }
  // List entries are indexes into the names, plus one (null ends the list).
  static struct udev_list_entry* Entry(size_t index) {
    if (index >= State().names.size()) return nullptr;
    return reinterpret_cast<struct udev_list_entry*>(index + 1);
  }
  static size_t Index(struct udev_list_entry* entry) { return reinterpret_cast<size_t>(entry) - 1; }

  static Kelvo::Udev::Table Table() {
    Kelvo::Udev::Table t{};
    t.udev_new = [] { return Token<struct udev>(); };
    t.udev_unref = Release<struct udev>;
    t.udev_queue_new = [](struct udev*) { return Token<struct udev_queue>(); };
    t.udev_queue_get_udev_is_active = [](struct udev_queue*) { return State().active ? 1 : 0; };
    t.udev_queue_unref = Release<struct udev_queue>;
    t.udev_enumerate_new = [](struct udev*) { return Token<struct udev_enumerate>(); };
    t.udev_enumerate_add_match_subsystem = [](struct udev_enumerate*, const char* subsystem) {
      EXPECT_STREQ(subsystem, "block");
      return 0;
    };
    t.udev_enumerate_add_match_property = [](struct udev_enumerate*, const char* key,
                                             const char* value) {
      EXPECT_STREQ(key, "ID_CDROM");
      EXPECT_STREQ(value, "1");
      return 0;
    };
    t.udev_enumerate_scan_devices = [](struct udev_enumerate*) {
      State().names.clear();
      for (const Listed& listed : State().listed) State().names.push_back(listed.syspath);
      return 0;
    };
    t.udev_enumerate_get_list_entry = [](struct udev_enumerate*) { return Entry(0); };
    t.udev_enumerate_unref = Release<struct udev_enumerate>;
    t.udev_list_entry_get_next = [](struct udev_list_entry* entry) {
      return Entry(Index(entry) + 1);
    };
    t.udev_list_entry_get_name = [](struct udev_list_entry* entry) {
      return State().names[Index(entry)].c_str();
    };
    t.udev_device_new_from_syspath = [](struct udev*, const char* syspath) {
      for (const Listed& listed : State().listed) {
        if (listed.syspath == syspath) return Make(listed.properties);
      }
      return static_cast<struct udev_device*>(nullptr);
    };
    t.udev_device_get_property_value = [](struct udev_device* device, const char* key) {
      const UdevProperties& properties = reinterpret_cast<Device*>(device)->properties;
      const auto found = properties.find(key);
      return found == properties.end() ? static_cast<const char*>(nullptr) : found->second.c_str();
    };
    t.udev_device_unref = [](struct udev_device* device) {
      --State().alive;
      delete reinterpret_cast<Device*>(device);
      return static_cast<struct udev_device*>(nullptr);
    };
    t.udev_monitor_new_from_netlink = [](struct udev*, const char* name) {
      EXPECT_STREQ(name, "udev");
      return Token<struct udev_monitor>();
    };
    t.udev_monitor_filter_add_match_subsystem_devtype =
        [](struct udev_monitor*, const char* subsystem, const char* devtype) {
          State().filtered = std::string(subsystem) == "block" && std::string(devtype) == "disk";
          return 0;
        };
    t.udev_monitor_enable_receiving = [](struct udev_monitor*) {
      State().receiving = true;
      return 0;
    };
    t.udev_monitor_get_fd = [](struct udev_monitor*) { return State().monitorFd; };
    t.udev_monitor_receive_device = [](struct udev_monitor*) {
      if (State().events.empty()) return static_cast<struct udev_device*>(nullptr);
      struct udev_device* device = Make(State().events.front());
      State().events.pop_front();
      if (State().events.empty()) {
        uint64_t count = 0;
        EXPECT_EQ(read(State().monitorFd, &count, sizeof count), ssize_t(sizeof count));
      }
      return device;
    };
    t.udev_monitor_unref = Release<struct udev_monitor>;
    return t;
  }

  Kelvo::Udev::Table m_saved;
};

}  // namespace KelvoTest
