// The queue of device-change notices between the drive table and the library's listener: a
// FIFO with a descriptor (an eventfd) that is readable exactly while notices wait.
#pragma once

#include <deque>

#include "platform/DeviceNotice.h"
#include "platform/OS.h"

namespace Kelvo {
namespace Platform {

class NoticeQueue {
 public:
  static NoticeQueue& Instance();

  void Post(unsigned event, unsigned deviceType, unsigned unitMask, uint16_t flags);
  // Delivers the notices that wait when it is called, in order, to the procedure of the
  // window of class "CDChangeNotifyWnd"; notices finding no window are dropped. Notices
  // posted meanwhile (a procedure may change the drive table) wait for the next call.
  // Answers how many were delivered. A call from inside a procedure it is running delivers
  // nothing and answers 0: the waiting notices go out after the running dispatch, in order.
  int Dispatch();
  // Whether a Dispatch is running (a procedure is being handed a notice).
  bool Dispatching() const { return m_dispatching; }
  // -1 when no descriptor could be made; the queue works all the same.
  int Fd();

 private:
  using Notice = DeviceNotice;

  NoticeQueue() = default;
  ~NoticeQueue();
  // Makes the descriptor's readability match whether notices wait.
  void SyncFd();

  std::deque<Notice> m_waiting;
  int m_fd = -2;  // -2: not made yet
  bool m_signalled = false;
  bool m_dispatching = false;
};

}  // namespace Platform
}  // namespace Kelvo
