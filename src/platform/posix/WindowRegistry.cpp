// Window classes and windows for the device-change receiver, and the OS services over them.
#include "platform/posix/WindowRegistry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/HostServices.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {

WindowRegistry& WindowRegistry::Instance() {
  static WindowRegistry registry;
  return registry;
}

WindowRegistry::Class* WindowRegistry::FindByAtom(uint16_t atom) {
  for (Class& entry : m_classes) {
    if (entry.atom == atom) return &entry;
  }
  return nullptr;
}

uint16_t WindowRegistry::Register(const OS::WindowClassEx& windowClass) {
  if (windowClass.procedure == nullptr || windowClass.className == nullptr ||
      windowClass.className[0] == '\0' || m_nextAtom == 0) {
    return 0;
  }
  for (const Class& entry : m_classes) {
    if (EqualNoCase(entry.name.c_str(), windowClass.className)) return 0;
  }
  const uint16_t atom = m_nextAtom++;
  m_classes.push_back(
      Class{atom, windowClass.className, windowClass.procedure, windowClass.instance, nullptr});
  return atom;
}

bool WindowRegistry::Unregister(uint16_t atom, void* instance) {
  const auto found = std::find_if(m_classes.begin(), m_classes.end(), [&](const Class& entry) {
    return entry.atom == atom && entry.instance == instance;
  });
  // As on the host, a class whose window still exists stays registered.
  if (found == m_classes.end() || found->window != nullptr) return false;
  m_classes.erase(found);
  return true;
}

OS::WindowHandle WindowRegistry::Create(uint16_t atom, void* instance) {
  Class* entry = FindByAtom(atom);
  if (entry == nullptr || entry->instance != instance || entry->window != nullptr) {
    return nullptr;
  }
  entry->window = std::make_unique<Window>(Window{atom});
  return entry->window.get();
}

bool WindowRegistry::Destroy(OS::WindowHandle window) {
  for (Class& entry : m_classes) {
    if (window != nullptr && entry.window.get() == window) {
      entry.window.reset();
      return true;
    }
  }
  return false;
}

OS::WindowProc WindowRegistry::Receiver(const char* className, OS::WindowHandle* window) const {
  for (const Class& entry : m_classes) {
    if (entry.window != nullptr && EqualNoCase(entry.name.c_str(), className)) {
      *window = entry.window.get();
      return entry.procedure;
    }
  }
  return nullptr;
}

}  // namespace Platform

void* HostService::GetModuleHandleA(const char* name) {
  const Sys::Table& sys = Sys::Calls();
  // The host does not count this as a reference, so the handle is released at once; a module
  // that is not loaded answers null.
  void* module = sys.dlopen(name, RTLD_LAZY | (name == nullptr ? 0 : RTLD_NOLOAD));
  if (module != nullptr) sys.dlclose(module);
  return module;
}

uint16_t HostService::RegisterClassExA(const WindowClassEx* windowClass) {
  return windowClass == nullptr ? 0 : Platform::WindowRegistry::Instance().Register(*windowClass);
}

bool HostService::UnregisterClassA(uint16_t atom, void* instance) {
  return Platform::WindowRegistry::Instance().Unregister(atom, instance);
}

OS::WindowHandle HostService::CreateWindowExA(uint16_t atom, void* instance) {
  return Platform::WindowRegistry::Instance().Create(atom, instance);
}

bool HostService::DestroyWindow(WindowHandle window) {
  return Platform::WindowRegistry::Instance().Destroy(window);
}

intptr_t HostService::DefWindowProcA(WindowHandle, unsigned, uintptr_t, intptr_t) { return 0; }

}  // namespace Kelvo
