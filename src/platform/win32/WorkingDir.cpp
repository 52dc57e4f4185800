// The current directory on Windows: _getcwd and _chdir, which already speak host syntax.
#include <direct.h>

#include <cerrno>
#include <climits>

#include "platform/HostServices.h"
#include "platform/OS.h"

namespace Kelvo {

char* HostService::GetCwd(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0 || size > size_t(INT_MAX)) {
    errno = EINVAL;
    return nullptr;
  }
  // ERANGE when it does not fit, so the caller can grow its buffer.
  return _getcwd(buffer, int(size));
}

int HostService::ChDir(const char* hostPath) {
  if (hostPath == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return _chdir(hostPath);
}

}  // namespace Kelvo
