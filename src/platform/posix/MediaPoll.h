// When the drive table asks its optical drives whether a disc came or went: without a udev
// daemon nothing tells, so the drives are asked while the application dispatches, at most
// once a second, since each question opens the device.
#pragma once

#include <cstdint>

namespace Kelvo {
namespace Platform {

class MediaPoll {
 public:
  static constexpr int64_t kIntervalNs = 1000000000;

  // True at the first call and then once at least a second has passed on the monotonic
  // clock since the last call that answered true. A clock that cannot be read, or that went
  // back, answers true: the drives are then asked rather than missed.
  bool Due();
  // How long until Due() would next answer true, 0 when it would now; for the timer that wakes
  // a loop waiting on the notice descriptor.
  int64_t NanosUntilDue() const;

 private:
  bool m_polled = false;
  int64_t m_lastNs = 0;
};

}  // namespace Platform
}  // namespace Kelvo
