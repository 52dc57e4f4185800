// The registry's life (build, rescan, teardown), its lookups and its callback list.
#include "kelvo/FSystem.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "kelvo/FString.h"
#include "kelvo/VInfo.h"
#include "paths/MacroTable.h"
#include "platform/OS.h"
#include "platform/Text.h"
#include "volumes/DeviceChangeListener.h"

namespace Kelvo {

FSystem::FSystem()
    : m_drives(nullptr),
      m_savedDirs{},
      m_depth(0),
      m_callbacks(nullptr),
      m_callbackCount(0),
      m_events(nullptr) {
  DestroyContents();
  RescanDrives();
  CreateDeviceChangeListener(this);
}

FSystem::~FSystem() {
  DestroyDeviceChangeListener(this);
  std::free(m_callbacks);
  m_callbacks = nullptr;
  m_callbackCount = 0;
  DestroyContents();
  // Registries that tests make for themselves reach the same table and leave it alone.
  if (this == &FString::m_FSystem) PathMacros().Release();
}

bool FSystem::Initialize() {
  DestroyContents();
  RescanDrives();
  return true;
}

void FSystem::DestroyContents() {
  if (m_drives != nullptr) {
    for (int n = 0; n < kDriveCount; ++n) DropRecord(n);
    delete[] m_drives;
    m_drives = nullptr;
  }
  // Each pop changes back to the directory it saved, so a full unwinding ends in the directory
  // that was current at the first push.
  while (PopCWD()) {
  }
}

void FSystem::RescanDrives() {
  if (m_drives == nullptr) {
    m_drives = new (std::nothrow) VInfo*[kDriveCount]();
    if (m_drives == nullptr) return;
  }
  for (int n = 0; n < kDriveCount; ++n) {
    const bool present = (OS::GetLogicalDrives() & (1u << n)) != 0;
    if (present) {
      if (m_drives[n] == nullptr) m_drives[n] = VInfo::Create(n);
    } else {
      DropRecord(n);
    }
  }
}

VInfo* FSystem::GetVolumeInfo(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return nullptr;
  return m_drives[drive];
}

const VInfo* FSystem::FindDrive(const char* name) const {
  if (m_drives == nullptr || name == nullptr) return nullptr;
  for (int n = 0; n < kDriveCount; ++n) {
    const VInfo* record = m_drives[n];
    if (record == nullptr || record->ShortName() == nullptr) continue;
    if (EqualNoCase(record->ShortName(), name)) return record;
  }
  return nullptr;
}

const VInfo* FSystem::FindDruxDrive(char letter) const {
  if (m_drives == nullptr) return nullptr;
  for (int n = 0; n < kDriveCount; ++n) {
    const VInfo* record = m_drives[n];
    if (record != nullptr && 'A' + record->DriveNumber() == AsciiUpper(letter)) return record;
  }
  return nullptr;
}

bool FSystem::InstallCallback(FSystemCallback callback) {
  // A null entry would be called by the next event.
  if (callback == nullptr) return false;
  void* grown = std::realloc(m_callbacks,
                             sizeof(FSystemCallback) * (static_cast<size_t>(m_callbackCount) + 1));
  if (grown == nullptr) return false;
  m_callbacks = static_cast<FSystemCallback*>(grown);
  m_callbacks[m_callbackCount] = callback;
  ++m_callbackCount;
  return true;
}

bool FSystem::RemoveCallback(FSystemCallback callback) {
  for (int i = 0; i < m_callbackCount; ++i) {
    if (m_callbacks[i] != callback) continue;
    std::memmove(m_callbacks + i, m_callbacks + i + 1,
                 sizeof(FSystemCallback) * static_cast<size_t>(m_callbackCount - i - 1));
    --m_callbackCount;
    ForgetCallback(i);
    return true;
  }
  return false;
}

}  // namespace Kelvo
