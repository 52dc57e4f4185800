// FStat: the status record, laid out like the host's 64-bit find-data record (longer name).
#include "kelvo/FStat.h"

#include <cstddef>
#include <cstring>

namespace Kelvo {

static_assert(offsetof(FStat, attrib) == 0, "attributes first");
static_assert(offsetof(FStat, time_create) == 8, "64-bit times after the attributes");
static_assert(offsetof(FStat, time_access) == 16, "access time second");
static_assert(offsetof(FStat, time_write) == 24, "write time third");
static_assert(offsetof(FStat, size) == 32, "64-bit size after the times");
static_assert(offsetof(FStat, name) == 40, "name last");

void FStat::Reset() {
  attrib = 0;
  time_create = FTime2(0);
  time_access = FTime2(0);
  time_write = FTime2(0);
  size = 0;
  std::memset(name, 0, sizeof name);
}

void FStat::GetTime(FI_time_sel which, GTime& out) const {
  switch (which) {
    case FI_creation:
      out.Set(time_create);
      break;
    case FI_access:
      out.Set(time_access);
      break;
    case FI_modification:
      out.Set(time_write);
      break;
    default:
      break;
  }
}

}  // namespace Kelvo
