// The path value's way to the registry: the registry itself and the record of a path's drive.
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"

namespace Kelvo {

namespace {

// "DRUX_" followed by the drive letter.
constexpr int kDruxLetterIndex = 5;

}  // namespace

FSystem* FString::GetFileSystem() { return &m_FSystem; }

const VInfo* FString::GetVolumeInfo() const {
  if (m_driveName == nullptr) return nullptr;
  if (IsDruxPath()) {
    // A sampler drive component too short to hold a letter names no drive.
    for (int i = 0; i < kDruxLetterIndex; ++i) {
      if (m_driveName[i] == '\0') return nullptr;
    }
    return m_FSystem.FindDruxDrive(m_driveName[kDruxLetterIndex]);
  }
  if (const VInfo* record = m_FSystem.FindDrive(m_driveName)) return record;
  // A drive holding a sampler disc is named DRUX_D, yet D:\Samples\ still lies on drive D.
  if (m_driveName[0] != '\0' && m_driveName[1] == '\0') {
    return m_FSystem.FindDruxDrive(m_driveName[0]);
  }
  return nullptr;
}

}  // namespace Kelvo
