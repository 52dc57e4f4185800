// The loader of the CD access module: loads it at library load (before the registry), makes
// its one instance, and deletes and unloads it at library unload (after the registry).
#pragma once

#include "cdaccess/CDInterface.h"

namespace Kelvo {

struct CDInterfaceLoader {
  CDInterfaceLoader();
  ~CDInterfaceLoader();
  CDInterfaceLoader(const CDInterfaceLoader&) = delete;
  CDInterfaceLoader& operator=(const CDInterfaceLoader&) = delete;

  CDInterface* m_cd;  // null when the module could not be had
  void* m_module;
};

// Built before every other global object of the library, the registry FString::m_FSystem
// among them, and so torn down after them all.
extern CDInterfaceLoader CDIL;

}  // namespace Kelvo
