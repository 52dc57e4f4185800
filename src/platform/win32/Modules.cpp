// Modules on Windows: LoadLibraryA and friends, and the version table that names the CD access
// module. A module is looked for beside the library first, so the one built with it is found.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

// The folder of the file that holds this code (the library, or a program linking it), with its
// trailing "\".
std::string OwnFolder() {
  HMODULE self = nullptr;
  if (!::GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OS::LoadLibraryA), &self)) {
    return std::string();
  }
  char file[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(self, file, sizeof file);
  if (length == 0 || length >= sizeof file) return std::string();
  const std::string path(file, length);
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The module the version table gives a platform and version; null for none.
const char* ModuleForVersion(DWORD platform, DWORD major, DWORD minor) {
  if (platform == VER_PLATFORM_WIN32_WINDOWS) return "CD98Me.dll";
  if (platform != VER_PLATFORM_WIN32_NT) return nullptr;
  if (major < 5 || (major == 5 && minor == 0)) return "CD2000.dll";
  if (major == 5) return minor == 1 ? "CDXP.dll" : nullptr;
  if (major == 6) return "CDXP.dll";
  return nullptr;
}

}  // namespace

const char* HostService::CDModuleName() {
  // The extended record first (156 bytes), then the plain one (148).
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  OSVERSIONINFOA& version = *reinterpret_cast<OSVERSIONINFOA*>(&extended);
  if (!::GetVersionExA(&version)) {
    extended = OSVERSIONINFOEXA{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!::GetVersionExA(&version)) return nullptr;
  }
  return ModuleForVersion(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
}

void* HostService::LoadLibraryA(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  // No dialog box for a module that cannot be loaded, whatever the process's error mode.
  const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = nullptr;
  if (std::strpbrk(name, "\\/:") == nullptr) {
    const std::string folder = OwnFolder();
    if (!folder.empty()) module = ::LoadLibraryA((folder + name).c_str());
  }
  if (module == nullptr) module = ::LoadLibraryA(name);
  if (module == nullptr) Platform::SetErrnoFromLastError();
  ::SetErrorMode(oldMode);
  return module;
}

void* HostService::GetProcAddress(void* module, const char* symbol) {
  if (module == nullptr || symbol == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), symbol));
}

bool HostService::FreeLibrary(void* module) {
  return module != nullptr && ::FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

}  // namespace Kelvo
