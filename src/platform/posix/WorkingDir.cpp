// The current directory in host syntax: GetCwd names it below the current drive, ChDir takes
// a host-syntax text.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/posix/HostPath.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {

char* HostService::GetCwd(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) {
    errno = EINVAL;
    return nullptr;
  }
  std::string cwd;
  if (!Platform::CurrentDirectory(&cwd)) return nullptr;
  const Platform::DriveFolders folders = Platform::DriveTable::Instance().Folders();
  const int drive = Platform::CurrentDrive(folders, cwd);
  if (drive < 0) {
    errno = ENOENT;  // the directory lies on no drive
    return nullptr;
  }
  const std::string& folder = folders[drive];
  std::string text(1, static_cast<char>('A' + drive));
  text += ":\\";
  const size_t skip = folder == "/" ? 1 : folder.size() + 1;  // the folder and its "/"
  const std::string below = cwd.size() > skip ? cwd.substr(skip) : std::string();
  for (const char c : below) text += c == '/' ? '\\' : c;
  if (text.size() >= size) {
    errno = ERANGE;  // the caller may grow its buffer and ask again
    return nullptr;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int HostService::ChDir(const char* hostPath) {
  std::string path;
  if (!Platform::ResolveHostPath(hostPath, &path, Platform::LastLink::kFollow)) return -1;
  return Sys::Calls().chdir(path.c_str());
}

}  // namespace Kelvo
