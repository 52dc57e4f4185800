// The real window classes and windows behind the listener's services: each class the library
// registers gets a Win32 class whose procedure hands every message to the library's procedure.
#pragma once

#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {

// The window this process made of class `className`; null when none.
HWND OwnWindowOfClass(const char* className);
// Device-change messages the library's procedures have been handed so far.
unsigned long DeviceChangesDelivered();

}  // namespace Platform
}  // namespace Kelvo
