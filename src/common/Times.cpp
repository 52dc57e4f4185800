// FTime2 and GTime: 64-bit seconds and their local calendar fields.
#include <ctime>

#include "kelvo/FStat.h"
#include "platform/OS.h"

namespace Kelvo {

long FTime2::operator=(long seconds) {
  value = static_cast<int64_t>(seconds);
  return seconds;
}

GTime::GTime(FTime2 time) { Set(time); }

void GTime::Set(FTime2 time) {
  struct tm fields {};
  if (!OS::LocalTime64(time.value, &fields)) {
    Reset();
    return;
  }
  const long fullYear = static_cast<long>(fields.tm_year) + 1900;
  // A year the 16-bit field cannot hold is no time rather than a wrong one.
  if (fullYear < 0 || fullYear > 0xFFFF) {
    Reset();
    return;
  }
  second = static_cast<uint8_t>(fields.tm_sec);
  minute = static_cast<uint8_t>(fields.tm_min);
  hour = static_cast<uint8_t>(fields.tm_hour);
  day = static_cast<uint8_t>(fields.tm_mday);
  month = static_cast<uint16_t>(fields.tm_mon + 1);
  year = static_cast<uint16_t>(fullYear);
}

void GTime::Reset() {
  second = 0;
  minute = 0;
  hour = 0;
  day = 0;
  month = 0;
  year = 0;
}

}  // namespace Kelvo
