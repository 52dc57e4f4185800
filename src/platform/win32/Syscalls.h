// The Win32 calls the disc sources make, in one patchable table as on POSIX: the library owns
// it and hands the CD access module a pointer, so both read discs through the same entries.
#pragma once

#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Sys {

struct Table {
  HANDLE(WINAPI* CreateFileA)
  (LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
   DWORD flags, HANDLE model);
  BOOL(WINAPI* CloseHandle)(HANDLE handle);
  BOOL(WINAPI* ReadFile)
  (HANDLE handle, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED position);
  BOOL(WINAPI* GetFileSizeEx)(HANDLE handle, PLARGE_INTEGER size);
  DWORD(WINAPI* GetFileType)(HANDLE handle);
  BOOL(WINAPI* GetFileInformationByHandle)(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION out);
  ULONGLONG(WINAPI* GetTickCount64)();
  BOOL(WINAPI* DeviceIoControl)
  (HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD got,
   LPOVERLAPPED overlapped);
};

// The table in use, the one of the process.
Table& Calls();
// The real calls, for restoring a patched entry.
const Table& RealCalls();

}  // namespace Sys
}  // namespace Kelvo
