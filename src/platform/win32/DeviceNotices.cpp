// The library's own device-change notices, and the message pump of the listener's window.
#include "platform/win32/DeviceNotices.h"

#include "platform/win32/Win32.h"
#include "platform/win32/Windows.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr const char* kNotifyClass = "CDChangeNotifyWnd";

}  // namespace

DeviceNotices& DeviceNotices::Instance() {
  static DeviceNotices notices;
  return notices;
}

void DeviceNotices::Post(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags) {
  m_waiting.emplace_back(event, deviceType, unitMask, flags);
}

int DeviceNotices::Dispatch() {
  // A nested dispatch would hand the registry a notice in the middle of raising an event for
  // another one.
  if (m_dispatching) return 0;
  const DispatchMark running(m_dispatching);
  const unsigned long before = DeviceChangesDelivered();
  std::deque<Notice> batch;
  batch.swap(m_waiting);
  for (Notice& notice : batch) {
    // Looked up for every notice: a procedure may destroy the window.
    const HWND window = OwnWindowOfClass(kNotifyClass);
    if (window == nullptr) continue;
    ::SendMessageA(window, OS::kWmDeviceChange, notice.event,
                   reinterpret_cast<LPARAM>(&notice.broadcast));
  }
  // Only the listener's own messages: the application's stay in its queue for its own loop.
  // Messages the system sent the window are delivered by the peek itself.
  if (const HWND window = OwnWindowOfClass(kNotifyClass)) {
    MSG message;
    while (::PeekMessageA(&message, window, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
  }
  return int(DeviceChangesDelivered() - before);
}

}  // namespace Platform
}  // namespace Kelvo
