// Bounded copy of a rendering, the folder's trailing backslash removed, then the host's status.
#include "files/HostStatus.h"

#include "platform/Text.h"

namespace Kelvo {

namespace {
constexpr size_t kStatusBuffer = 1024;
}

bool QueryHostStatus(const char* rendering, OS::Stat64* out) {
  char text[kStatusBuffer];
  if (!CopyFolderTextForHost(rendering, text, sizeof text)) return false;
  OS::Stat64 status{};
  if (OS::Stat(text, &status) != 0) return false;
  *out = status;
  return true;
}

}  // namespace Kelvo
