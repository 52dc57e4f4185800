// The errno a failed Win32 call stands for, so the host layer's callers see the same codes on
// every platform.
#pragma once

#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {

int ErrnoOfWin32Error(DWORD error);
// Sets errno from GetLastError().
void SetErrnoFromLastError();

}  // namespace Platform
}  // namespace Kelvo
