// Bounded copy of a rendering, the folder's trailing backslash removed, then the host's status.
#include "files/HostStatus.h"

#include <cstring>

#include "platform/Text.h"

namespace Kelvo {

namespace {
constexpr size_t kStatusBuffer = 1024;
}

bool QueryHostStatus(const char* rendering, OS::Stat64* out) {
  if (rendering == nullptr) return false;
  const size_t length = std::strlen(rendering);
  // A text that does not fit is refused, never asked about in a shortened form.
  if (length >= kStatusBuffer) return false;

  char text[kStatusBuffer];
  std::memcpy(text, rendering, length + 1);
  DropFolderBackslash(text);

  OS::Stat64 status{};
  if (OS::Stat(text, &status) != 0) return false;
  *out = status;
  return true;
}

}  // namespace Kelvo
