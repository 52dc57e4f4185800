// The process's one table of the Win32 calls disc sources make, filled with the real calls.
#include "platform/win32/Syscalls.h"

#include "platform/DiscSlots.h"
#include "platform/HostServices.h"

namespace Kelvo {
namespace Sys {

const Table& RealCalls() {
  static const Table real = {::CreateFileA,    ::CloseHandle,    ::ReadFile,
                             ::GetFileSizeEx,  ::GetFileType,    ::GetFileInformationByHandle,
                             ::GetTickCount64, ::DeviceIoControl};
  return real;
}

Table& Calls() {
  static Table calls = RealCalls();
  return calls;
}

}  // namespace Sys

const Sys::Table* HostService::SystemCallTable() { return &Sys::Calls(); }

}  // namespace Kelvo
