// Device-change notices on Windows: the broadcasts the library itself makes (its drive changes,
// PostDeviceChange) wait here until DispatchDeviceChanges sends them to the listener's window,
// together with whatever the system has sent that window meanwhile.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/DeviceNotice.h"
#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

class DeviceNotices {
 public:
  static DeviceNotices& Instance();

  void Post(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags);
  // Sends the notices that wait when it is called, in order, to the window of class
  // "CDChangeNotifyWnd" (notices finding none are dropped), then pumps that window's messages.
  // Answers how many device-change messages reached the library's procedure. A call from inside
  // a procedure it is running sends nothing and answers 0: the notices wait for the next call.
  int Dispatch();
  // Whether a Dispatch is running.
  bool Dispatching() const { return m_dispatching; }

 private:
  using Notice = DeviceNotice;

  DeviceNotices() = default;
  std::deque<Notice> m_waiting;
  bool m_dispatching = false;
};

}  // namespace Platform
}  // namespace Kelvo
