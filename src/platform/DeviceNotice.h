// One device-change notice as a host layer queues it, and the mark a dispatch of the queue
// keeps while it runs, so that a dispatch started from inside it is refused.
#pragma once

#include <cstdint>

#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

struct DeviceNotice {
  unsigned event;
  OS::DevBroadcastVolume broadcast;

  DeviceNotice(unsigned eventCode, unsigned deviceType, unsigned unitMask, uint16_t flags)
      : event(eventCode), broadcast{} {
    broadcast.dbcv_size = sizeof broadcast;
    broadcast.dbcv_devicetype = deviceType;
    broadcast.dbcv_unitmask = unitMask;
    broadcast.dbcv_flags = flags;
  }
};

// Sets `running` for as long as it lives.
class DispatchMark {
 public:
  explicit DispatchMark(bool& running) : m_running(running) { m_running = true; }
  ~DispatchMark() { m_running = false; }
  DispatchMark(const DispatchMark&) = delete;
  DispatchMark& operator=(const DispatchMark&) = delete;

 private:
  bool& m_running;
};

}  // namespace Platform
}  // namespace Kelvo
