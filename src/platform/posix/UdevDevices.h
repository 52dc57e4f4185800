// The host's udev, through the libudev table: whether its daemon runs, the optical drives its
// database knows, and a monitor of its block-device events. Every object here releases what
// it holds when it goes; none is shared between threads.
#pragma once

#include <string>
#include <vector>

#include "platform/posix/UdevCalls.h"
#include "platform/posix/UdevEvent.h"

namespace Kelvo {
namespace Platform {

// A udev context, made from the table in use when it is built.
class UdevContext {
 public:
  UdevContext();
  ~UdevContext();
  UdevContext(const UdevContext&) = delete;
  UdevContext& operator=(const UdevContext&) = delete;

  // Whether udev can be asked at all, and whether its daemon runs: only then does its
  // database list devices and its monitor hear events.
  bool Usable() const { return m_context != nullptr; }
  bool DaemonActive() const;

  const Udev::Table& Calls() const { return m_calls; }
  struct udev* Get() const {
    return m_context;
  }

 private:
  Udev::Table m_calls;
  struct udev* m_context = nullptr;
};

// The device nodes of the block devices whose ID_CDROM is 1, in the database's order; empty
// when the context is not usable or the enumeration fails.
std::vector<std::string> UdevOpticalDrives(const UdevContext& context);

// A monitor of the daemon's block/disk events ("udev" netlink group).
class UdevMonitor {
 public:
  // Opens and starts the monitor; Fd() answers -1 when that fails.
  explicit UdevMonitor(const UdevContext& context);
  ~UdevMonitor();
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  // The socket, readable while events wait; -1 when there is no monitor.
  int Fd() const { return m_fd; }
  // The next waiting event, without waiting; false when none waits.
  bool Receive(UdevProperties* out);

 private:
  const UdevContext& m_context;
  struct udev_monitor* m_monitor = nullptr;
  int m_fd = -1;
};

}  // namespace Platform
}  // namespace Kelvo
