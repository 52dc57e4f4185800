// Modules: LoadLibraryA and friends over the dynamic loader. A module is looked for beside
// the library first, so the CD access module built with it is the one found.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace {

// The folder of the file that holds this code (the library, or a program linking it).
std::string OwnFolder() {
  Dl_info info{};
  if (Sys::Calls().dladdr(reinterpret_cast<const void*>(&OS::LoadLibraryA), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  const std::string file(info.dli_fname);
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

}  // namespace

const char* HostService::CDModuleName() { return "libkelvocd.so"; }

void* HostService::LoadLibraryA(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  const Sys::Table& sys = Sys::Calls();
  constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;
  if (std::strchr(name, '/') == nullptr) {
    const std::string folder = OwnFolder();
    if (!folder.empty()) {
      if (void* module = sys.dlopen((folder + name).c_str(), kFlags)) return module;
    }
  }
  return sys.dlopen(name, kFlags);
}

void* HostService::GetProcAddress(void* module, const char* symbol) {
  if (module == nullptr || symbol == nullptr) return nullptr;
  return Sys::Calls().dlsym(module, symbol);
}

bool HostService::FreeLibrary(void* module) {
  return module != nullptr && Sys::Calls().dlclose(module) == 0;
}

}  // namespace Kelvo
