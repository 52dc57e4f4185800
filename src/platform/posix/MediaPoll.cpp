// Pacing of the optical drives' disc-presence questions, by the table's monotonic clock.
#include "platform/posix/MediaPoll.h"

#include <ctime>

#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {

bool MediaPoll::Due() {
  struct timespec now {};
  if (Sys::Calls().clock_gettime(CLOCK_MONOTONIC, &now) != 0) return true;
  const int64_t nowNs = int64_t(now.tv_sec) * kIntervalNs + now.tv_nsec;
  // A clock seen going back cannot say a second has not passed.
  if (m_polled && nowNs >= m_lastNs && nowNs - m_lastNs < kIntervalNs) return false;
  m_polled = true;
  m_lastNs = nowNs;
  return true;
}

int64_t MediaPoll::NanosUntilDue() const {
  struct timespec now {};
  if (!m_polled || Sys::Calls().clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  const int64_t nowNs = int64_t(now.tv_sec) * kIntervalNs + now.tv_nsec;
  if (nowNs < m_lastNs || nowNs - m_lastNs >= kIntervalNs) return 0;
  return kIntervalNs - (nowNs - m_lastNs);
}

}  // namespace Platform
}  // namespace Kelvo
