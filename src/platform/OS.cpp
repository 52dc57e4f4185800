// The OS services of OS.h and DiscSlots.h, each a forwarder to the host's own (posix/ or
// win32/) through the one guard of Status.h: no std::bad_alloc leaves the host layer, and a
// service that found no memory gives its usual failure answer with errno ENOMEM.
#include "platform/OS.h"

#include <new>

#include "platform/DiscSlots.h"
#include "platform/HostServices.h"
#include "platform/Status.h"

namespace Kelvo {
namespace {

// A pending file whose writes and commit pass the guard too.
class GuardedPendingFile final : public OS::PendingFile {
 public:
  explicit GuardedPendingFile(std::unique_ptr<OS::PendingFile> file) : m_file(std::move(file)) {}

  bool Write(const void* data, size_t size) override {
    return GuardMemory(false, [&] { return m_file->Write(data, size); });
  }
  bool Commit() override {
    return GuardMemory(false, [&] { return m_file->Commit(); });
  }

 private:
  std::unique_ptr<OS::PendingFile> m_file;
};

}  // namespace

FILE* OS::FOpen(const char* hostPath, const char* mode) {
  return GuardMemory<FILE*>(nullptr, [&] { return HostService::FOpen(hostPath, mode); });
}

int OS::Stat(const char* hostPath, Stat64* out) {
  return GuardMemory(-1, [&] { return HostService::Stat(hostPath, out); });
}

int OS::Access(const char* hostPath, int mode) {
  return GuardMemory(-1, [&] { return HostService::Access(hostPath, mode); });
}

bool OS::LocalTime64(int64_t seconds, struct tm* out) {
  return GuardMemory(false, [&] { return HostService::LocalTime64(seconds, out); });
}

long OS::FindFirst64(const char* pattern, FStat* out) {
  return GuardMemory(-1L, [&] { return HostService::FindFirst64(pattern, out); });
}

int OS::FindNext64(long handle, FStat* out) {
  return GuardMemory(-1, [&] { return HostService::FindNext64(handle, out); });
}

int OS::FindClose(long handle) {
  return GuardMemory(-1, [&] { return HostService::FindClose(handle); });
}

uint32_t OS::GetLogicalDrives() {
  return GuardMemory(0u, [&] { return HostService::GetLogicalDrives(); });
}

DriveType OS::GetDriveTypeA(const char* root) {
  return GuardMemory(DRIVE_UNKNOWN, [&] { return HostService::GetDriveTypeA(root); });
}

bool OS::GetVolumeInformationA(const char* root, char* name, size_t nameSize) {
  return GuardMemory(false,
                     [&] { return HostService::GetVolumeInformationA(root, name, nameSize); });
}

bool OS::GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller) {
  return GuardMemory(false, [&] { return HostService::GetDiskFreeSpaceExA(root, freeToCaller); });
}

char* OS::GetCwd(char* buffer, size_t size) {
  return GuardMemory<char*>(nullptr, [&] { return HostService::GetCwd(buffer, size); });
}

int OS::ChDir(const char* hostPath) {
  return GuardMemory(-1, [&] { return HostService::ChDir(hostPath); });
}

const char* OS::CDModuleName() {
  return GuardMemory<const char*>("", [&] { return HostService::CDModuleName(); });
}

void* OS::LoadLibraryA(const char* name) {
  return GuardMemory<void*>(nullptr, [&] { return HostService::LoadLibraryA(name); });
}

void* OS::GetProcAddress(void* module, const char* symbol) {
  return GuardMemory<void*>(nullptr, [&] { return HostService::GetProcAddress(module, symbol); });
}

bool OS::FreeLibrary(void* module) {
  return GuardMemory(false, [&] { return HostService::FreeLibrary(module); });
}

void* OS::GetModuleHandleA(const char* name) {
  return GuardMemory<void*>(nullptr, [&] { return HostService::GetModuleHandleA(name); });
}

uint16_t OS::RegisterClassExA(const WindowClassEx* windowClass) {
  return GuardMemory(uint16_t(0), [&] { return HostService::RegisterClassExA(windowClass); });
}

bool OS::UnregisterClassA(uint16_t atom, void* instance) {
  return GuardMemory(false, [&] { return HostService::UnregisterClassA(atom, instance); });
}

OS::WindowHandle OS::CreateWindowExA(uint16_t atom, void* instance) {
  return GuardMemory<WindowHandle>(nullptr,
                                   [&] { return HostService::CreateWindowExA(atom, instance); });
}

bool OS::DestroyWindow(WindowHandle window) {
  return GuardMemory(false, [&] { return HostService::DestroyWindow(window); });
}

intptr_t OS::DefWindowProcA(WindowHandle window, unsigned message, uintptr_t wParam,
                            intptr_t lParam) {
  return GuardMemory(intptr_t(0),
                     [&] { return HostService::DefWindowProcA(window, message, wParam, lParam); });
}

bool OS::CreateDirectoryA(const char* hostPath) {
  return GuardMemory(false, [&] { return HostService::CreateDirectoryA(hostPath); });
}

bool OS::RemoveDirectoryA(const char* hostPath) {
  return GuardMemory(false, [&] { return HostService::RemoveDirectoryA(hostPath); });
}

bool OS::DeleteFileA(const char* hostPath) {
  return GuardMemory(false, [&] { return HostService::DeleteFileA(hostPath); });
}

bool OS::CopyFileA(const char* source, const char* destination, bool failIfExists,
                   const CopyProgress* progress) {
  return GuardMemory(
      false, [&] { return HostService::CopyFileA(source, destination, failIfExists, progress); });
}

bool OS::MoveFileA(const char* source, const char* destination) {
  return GuardMemory(false, [&] { return HostService::MoveFileA(source, destination); });
}

uint32_t OS::GetFileAttributesA(const char* hostPath) {
  return GuardMemory(kInvalidFileAttributes,
                     [&] { return HostService::GetFileAttributesA(hostPath); });
}

bool OS::SetFileAttributesA(const char* hostPath, uint32_t attributes) {
  return GuardMemory(false, [&] { return HostService::SetFileAttributesA(hostPath, attributes); });
}

bool OS::IsSameOrInside(const char* folderPath, const char* hostPath) {
  return GuardMemory(false, [&] { return HostService::IsSameOrInside(folderPath, hostPath); });
}

std::unique_ptr<OS::PendingFile> OS::PendingFile::Begin(const char* target, bool failIfExists) {
  return GuardMemory(std::unique_ptr<PendingFile>(), [&]() -> std::unique_ptr<PendingFile> {
    std::unique_ptr<PendingFile> file = HostService::BeginPendingFile(target, failIfExists);
    if (file == nullptr) return nullptr;
    return std::make_unique<GuardedPendingFile>(std::move(file));
  });
}

const DiscSlots* OS::DriveTableDiscSlots() {
  return GuardMemory<const DiscSlots*>(nullptr, [&] { return HostService::DriveTableDiscSlots(); });
}

const Sys::Table* OS::SystemCallTable() {
  return GuardMemory<const Sys::Table*>(nullptr, [&] { return HostService::SystemCallTable(); });
}

}  // namespace Kelvo
