// Window classes and windows for the device-change receiver, over the real Win32 services.
// The window is a hidden top-level window, which is what the system's device-change broadcasts
// reach; where no top-level window can be made it is a message-only window.
#include "platform/win32/Windows.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/win32/DiscDrives.h"

namespace Kelvo {
namespace Platform {
namespace {

struct OwnClass {
  ATOM atom;
  std::string name;
  OS::WindowProc procedure;
  HWND window;  // the one window the library makes of it, null when none
};

struct OwnClasses {
  std::vector<OwnClass> classes;
  unsigned long deviceChanges = 0;
};

OwnClasses& Classes() {
  static OwnClasses own;
  return own;
}

OwnClass* FindByAtom(ATOM atom) {
  for (OwnClass& entry : Classes().classes) {
    if (entry.atom == atom) return &entry;
  }
  return nullptr;
}

// A volume broadcast may announce new media in a system drive: the CD access module must then
// read it afresh.
void NoteMediaChange(WPARAM event, LPARAM data) {
  if (event != OS::kDbtDeviceArrival && event != OS::kDbtDeviceRemoveComplete) return;
  const auto* header = reinterpret_cast<const OS::DevBroadcastHdr*>(data);
  if (header == nullptr || header->dbch_devicetype != OS::kDbtDevtypVolume) return;
  const uint32_t mask = reinterpret_cast<const OS::DevBroadcastVolume*>(data)->dbcv_unitmask;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    if (mask & (1u << drive)) DiscDrives::Instance().MediaChanged(drive);
  }
}

LRESULT CALLBACK Forward(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const OwnClass* entry = FindByAtom(ATOM(::GetClassWord(window, GCW_ATOM)));
  if (entry == nullptr || entry->procedure == nullptr) {
    return ::DefWindowProcA(window, message, wParam, lParam);
  }
  if (message == OS::kWmDeviceChange) {
    NoteMediaChange(wParam, lParam);
    ++Classes().deviceChanges;
  }
  return entry->procedure(window, message, wParam, lParam);
}

}  // namespace

HWND OwnWindowOfClass(const char* className) {
  for (const OwnClass& entry : Classes().classes) {
    if (entry.window != nullptr && EqualNoCase(entry.name.c_str(), className)) {
      return entry.window;
    }
  }
  return nullptr;
}

unsigned long DeviceChangesDelivered() { return Classes().deviceChanges; }

}  // namespace Platform

void* HostService::GetModuleHandleA(const char* name) { return ::GetModuleHandleA(name); }

uint16_t HostService::RegisterClassExA(const WindowClassEx* windowClass) {
  if (windowClass == nullptr || windowClass->procedure == nullptr ||
      windowClass->className == nullptr || windowClass->className[0] == '\0') {
    return 0;
  }
  auto& classes = Platform::Classes().classes;
  classes.reserve(classes.size() + 1);  // nothing can fail once the class is registered
  WNDCLASSEXA record{};
  record.cbSize = sizeof record;
  record.style = windowClass->style;
  record.lpfnWndProc = Platform::Forward;
  record.hInstance = static_cast<HINSTANCE>(windowClass->instance);
  record.lpszClassName = windowClass->className;
  const ATOM atom = ::RegisterClassExA(&record);
  if (atom == 0) return 0;
  classes.push_back(
      Platform::OwnClass{atom, windowClass->className, windowClass->procedure, nullptr});
  return atom;
}

bool HostService::UnregisterClassA(uint16_t atom, void* instance) {
  // A class whose window still exists stays registered.
  if (!::UnregisterClassA(MAKEINTATOM(atom), static_cast<HINSTANCE>(instance))) return false;
  auto& classes = Platform::Classes().classes;
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const Platform::OwnClass& entry) { return entry.atom == atom; }),
                classes.end());
  return true;
}

OS::WindowHandle HostService::CreateWindowExA(uint16_t atom, void* instance) {
  Platform::OwnClass* entry = Platform::FindByAtom(atom);
  if (entry == nullptr || entry->window != nullptr) return nullptr;
  const auto make = [&](HWND parent) {
    return ::CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 1, 1, parent, nullptr,
                             static_cast<HINSTANCE>(instance), nullptr);
  };
  HWND window = make(nullptr);
  if (window == nullptr) window = make(HWND_MESSAGE);
  entry->window = window;
  return window;
}

bool HostService::DestroyWindow(WindowHandle window) {
  if (window == nullptr || !::DestroyWindow(static_cast<HWND>(window))) return false;
  for (Platform::OwnClass& entry : Platform::Classes().classes) {
    if (entry.window == window) entry.window = nullptr;
  }
  return true;
}

intptr_t HostService::DefWindowProcA(WindowHandle window, unsigned message, uintptr_t wParam,
                                     intptr_t lParam) {
  return ::DefWindowProcA(static_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace Kelvo
