// When the drive table asks its optical drives whether a disc came or went: the kernel gives
// no notice of its own without a udev daemon, so the drives are asked while the application
// dispatches, at most once a second, since each question opens the device.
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

 private:
  bool m_polled = false;
  int64_t m_lastNs = 0;
};

}  // namespace Platform
}  // namespace Kelvo
