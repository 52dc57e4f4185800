// Loading and unloading of the CD access module and its one instance.
#include "sampler/CDInterfaceLoader.h"

#include "platform/DiscSlots.h"
#include "platform/OS.h"

namespace Kelvo {

// A priority, since the registry (defined in another file) reads discs through the loader from
// its first rescan on: this is built before every object of default priority, destroyed after.
__attribute__((init_priority(101))) CDInterfaceLoader CDIL;

CDInterfaceLoader::CDInterfaceLoader() : m_cd(nullptr), m_module(nullptr) {
  m_module = OS::LoadLibraryA(OS::CDModuleName());
  if (m_module == nullptr) return;
  auto create =
      reinterpret_cast<CreateCDInstanceFn>(OS::GetProcAddress(m_module, "CreateCDInstance"));
  if (create != nullptr) m_cd = create();
  if (m_cd == nullptr) {
    OS::FreeLibrary(m_module);
    m_module = nullptr;
    return;
  }
  m_cd->Attach(OS::DriveTableDiscSlots(), OS::SystemCallTable());
}

CDInterfaceLoader::~CDInterfaceLoader() {
  delete m_cd;
  m_cd = nullptr;
  if (m_module != nullptr) OS::FreeLibrary(m_module);
  m_module = nullptr;
}

}  // namespace Kelvo
