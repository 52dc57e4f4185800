// Each host's implementation of the OS services (OS.h, DiscSlots.h), under the same names and
// with the same contracts. They may throw std::bad_alloc: only platform/OS.cpp calls them, each
// through the one guard that turns it into the service's failure answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "kelvo/DriveType.h"
#include "kelvo/FStat.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"

namespace Kelvo {
namespace HostService {

using namespace OS;  // the services' own types and constants, as OS.h names them

FILE* FOpen(const char* hostPath, const char* mode);
int Stat(const char* hostPath, Stat64* out);
int Access(const char* hostPath, int mode);
bool LocalTime64(int64_t seconds, struct tm* out);

long FindFirst64(const char* pattern, FStat* out);
int FindNext64(long handle, FStat* out);
int FindClose(long handle);

uint32_t GetLogicalDrives();
DriveType GetDriveTypeA(const char* root);
bool GetVolumeInformationA(const char* root, char* name, size_t nameSize);
bool GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller);

char* GetCwd(char* buffer, size_t size);
int ChDir(const char* hostPath);

const char* CDModuleName();
void* LoadLibraryA(const char* name);
void* GetProcAddress(void* module, const char* symbol);
bool FreeLibrary(void* module);

void* GetModuleHandleA(const char* name);
uint16_t RegisterClassExA(const WindowClassEx* windowClass);
bool UnregisterClassA(uint16_t atom, void* instance);
WindowHandle CreateWindowExA(uint16_t atom, void* instance);
bool DestroyWindow(WindowHandle window);
intptr_t DefWindowProcA(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

bool CreateDirectoryA(const char* hostPath);
bool RemoveDirectoryA(const char* hostPath);
bool DeleteFileA(const char* hostPath);
bool CopyFileA(const char* source, const char* destination, bool failIfExists,
               const CopyProgress* progress);
bool MoveFileA(const char* source, const char* destination);
uint32_t GetFileAttributesA(const char* hostPath);
bool SetFileAttributesA(const char* hostPath, uint32_t attributes);
bool IsSameOrInside(const char* folderPath, const char* hostPath);
// PendingFile::Begin; the file's Write and Commit are guarded by the front as well.
std::unique_ptr<PendingFile> BeginPendingFile(const char* target, bool failIfExists);

const DiscSlots* DriveTableDiscSlots();
const Sys::Table* SystemCallTable();

}  // namespace HostService
}  // namespace Kelvo
