// The hidden "CDChangeNotifyWnd" window: its class, its life, and the procedure that turns
// volume arrival and removal broadcasts into the registry's events.
#include "volumes/DeviceChangeListener.h"

#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"

namespace Kelvo {

namespace {

constexpr unsigned kClassStyle = 0x4280;  // CS_GLOBALCLASS | CS_NOCLOSE | CS_PARENTDC

// Process-wide, like the window itself; set only by a successful creation.
uint16_t g_classAtom = 0;
OS::WindowHandle g_window = nullptr;
FSystem* g_owner = nullptr;

// Bit n of `unitMask` names drive number n; bits above Z are never looked at.
void OnVolumesArrived(FSystem& registry, uint32_t unitMask) {
  for (int n = 0; n < kDriveCount && unitMask != 0; ++n, unitMask >>= 1) {
    if ((unitMask & 1u) == 0) continue;
    if (registry.GetVolumeInfo(n) == nullptr) {
      registry.NewVolume(n, DRIVE_ACCESS_DEFAULT);
    } else {
      registry.NewMedia(n);
    }
  }
}

// A CD-ROM drive stays when its disc leaves; any other volume goes with its medium.
void OnVolumesRemoved(FSystem& registry, uint32_t unitMask) {
  for (int n = 0; n < kDriveCount && unitMask != 0; ++n, unitMask >>= 1) {
    if ((unitMask & 1u) == 0) continue;
    const VInfo* record = registry.GetVolumeInfo(n);
    if (record == nullptr) continue;
    if (record->MediaType() == DRIVE_CDROM) {
      registry.RemoveMedia(n);
    } else {
      registry.RemoveVolume(n);
    }
  }
}

intptr_t ListenerProcedure(OS::WindowHandle window, unsigned message, uintptr_t wParam,
                           intptr_t lParam) {
  const auto* header = reinterpret_cast<const OS::DevBroadcastHdr*>(lParam);
  if (message == OS::kWmDeviceChange && header != nullptr && g_owner != nullptr &&
      header->dbch_devicetype == OS::kDbtDevtypVolume) {
    const auto* volume = reinterpret_cast<const OS::DevBroadcastVolume*>(lParam);
    if (wParam == OS::kDbtDeviceArrival) {
      OnVolumesArrived(*g_owner, volume->dbcv_unitmask);
    } else if (wParam == OS::kDbtDeviceRemoveComplete) {
      OnVolumesRemoved(*g_owner, volume->dbcv_unitmask);
    }
  }
  return OS::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool CreateDeviceChangeListener(FSystem* owner) {
  if (g_owner != nullptr) return false;  // the class name is taken by another registry
  void* instance = OS::GetModuleHandleA(nullptr);
  OS::WindowClassEx windowClass{};
  windowClass.size = sizeof windowClass;
  windowClass.style = kClassStyle;
  windowClass.procedure = ListenerProcedure;
  windowClass.instance = instance;
  windowClass.className = "CDChangeNotifyWnd";
  const uint16_t atom = OS::RegisterClassExA(&windowClass);
  if (atom == 0) return false;
  g_classAtom = atom;
  g_owner = owner;
  g_window = OS::CreateWindowExA(atom, instance);
  return g_window != nullptr;
}

bool DestroyDeviceChangeListener(const FSystem* owner) {
  if (owner == nullptr || owner != g_owner) return false;
  if (g_window != nullptr) OS::DestroyWindow(g_window);
  g_window = nullptr;
  const bool unregistered = OS::UnregisterClassA(g_classAtom, OS::GetModuleHandleA(nullptr));
  g_classAtom = 0;
  g_owner = nullptr;
  return unregistered;
}

}  // namespace Kelvo
