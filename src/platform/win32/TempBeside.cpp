// Temporary files beside their targets, through GetTempFileNameA in the target's folder.
#include "platform/win32/TempBeside.h"

#include <cerrno>
#include <cstring>

#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {

bool MakeTempBeside(const char* target, std::string* name) {
  const std::string path(target);
  const size_t slash = path.find_last_of("\\/");
  std::string folder;
  if (slash != std::string::npos) {
    folder = path.substr(0, slash + 1);
  } else if (path.size() >= 2 && path[1] == ':') {
    folder = path.substr(0, 2);  // "X:name": the current folder of drive X
  } else {
    folder = ".";
  }
  char made[MAX_PATH];
  if (::GetTempFileNameA(folder.c_str(), "kvo", 0, made) == 0) {
    SetErrnoFromLastError();
    return false;
  }
  *name = made;
  return true;
}

void RemoveTemp(const std::string& name) {
  const int saved = errno;
  ::SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileA(name.c_str());
  errno = saved;
}

}  // namespace Platform
}  // namespace Kelvo
