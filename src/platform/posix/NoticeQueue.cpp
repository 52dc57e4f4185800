// The device-change notice queue and its readiness descriptor.
#include "platform/posix/NoticeQueue.h"

#include <sys/eventfd.h>

#include <cstdint>

#include "platform/posix/Syscalls.h"
#include "platform/posix/WindowRegistry.h"

namespace Kelvo {
namespace Platform {

NoticeQueue& NoticeQueue::Instance() {
  static NoticeQueue queue;
  return queue;
}

NoticeQueue::~NoticeQueue() {
  if (m_fd >= 0) Sys::Calls().close(m_fd);
}

int NoticeQueue::Fd() {
  if (m_fd == -2) {
    m_fd = Sys::Calls().eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0) m_fd = -1;
    m_signalled = false;
    SyncFd();
  }
  return m_fd;
}

void NoticeQueue::SyncFd() {
  if (m_fd < 0) return;
  const bool wanted = !m_waiting.empty();
  if (wanted == m_signalled) return;
  uint64_t value = 1;
  // Reading an eventfd resets its counter to 0, which makes it unreadable again.
  const ssize_t done = wanted ? Sys::Calls().write(m_fd, &value, sizeof value)
                              : Sys::Calls().read(m_fd, &value, sizeof value);
  if (done == static_cast<ssize_t>(sizeof value)) m_signalled = wanted;
}

void NoticeQueue::Post(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags) {
  m_waiting.emplace_back(event, deviceType, unitMask, flags);
  SyncFd();
}

int NoticeQueue::Dispatch() {
  // A nested dispatch would hand the registry a notice in the middle of raising an event for
  // another one.
  if (m_dispatching) return 0;
  const DispatchMark running(m_dispatching);
  std::deque<Notice> batch;
  batch.swap(m_waiting);
  SyncFd();
  int delivered = 0;
  for (Notice& notice : batch) {
    // Looked up for every notice: a procedure may destroy the window or the class.
    OS::WindowHandle window = nullptr;
    const OS::WindowProc procedure = WindowRegistry::Instance().Receiver(kNotifyClass, &window);
    if (procedure == nullptr) continue;
    procedure(window, OS::kWmDeviceChange, notice.event,
              reinterpret_cast<intptr_t>(&notice.broadcast));
    ++delivered;
  }
  return delivered;
}

}  // namespace Platform
}  // namespace Kelvo
