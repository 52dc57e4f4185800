// The two wrappers of the host's current-directory services used by the working-directory
// operations.
#include "volumes/CurrentDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/OS.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr size_t kCwdStep = 512;
constexpr size_t kChangeBufferSize = 1024;

}  // namespace

char* GetCurrentDirText() {
  for (size_t size = kCwdStep;; size += kCwdStep) {
    char* buffer = static_cast<char*>(std::malloc(size));
    if (buffer == nullptr) return nullptr;
    // One byte stays free for the "\" appended below.
    errno = 0;
    if (OS::GetCwd(buffer, size - 1) != nullptr) {
      const size_t length = std::strlen(buffer);
      buffer[length] = '\\';
      buffer[length + 1] = '\0';
      return buffer;
    }
    const bool tooSmall = errno == ERANGE;
    std::free(buffer);
    // Only a directory that did not fit is worth another try.
    if (!tooSmall) return nullptr;
  }
}

bool ChangeCurrentDir(const char* text) {
  char buffer[kChangeBufferSize];
  return CopyFolderTextForHost(text, buffer, sizeof buffer) && OS::ChDir(buffer) == 0;
}

}  // namespace Kelvo
