// The base volume record, which every kind of record extends: its names, copying and the free
// space of its drive. Filling a record from its drive is the registry's (volumes/).
#include "kelvo/VInfo.h"

#include <cstdio>

#include "platform/OS.h"
#include "platform/Text.h"

namespace Kelvo {

VInfo::VInfo(int drive, DriveAccess)
    : m_drive(drive),
      m_shortName(nullptr),
      m_longName(nullptr),
      m_mediaType(DRIVE_UNKNOWN),
      m_present(0),
      m_failed(0),
      m_isDrux(0) {}

VInfo::VInfo(const VInfo& other)
    : m_drive(other.m_drive),
      m_shortName(CopyText(other.m_shortName)),
      m_longName(CopyText(other.m_longName)),
      m_mediaType(other.m_mediaType),
      m_present(other.m_present),
      m_failed(other.m_failed),
      m_isDrux(other.m_isDrux) {}

VInfo& VInfo::operator=(const VInfo& other) {
  if (this == &other) return *this;
  char* shortName = CopyText(other.m_shortName);
  char* longName = CopyText(other.m_longName);
  ReleaseText(&m_shortName);
  ReleaseText(&m_longName);
  m_shortName = shortName;
  m_longName = longName;
  m_drive = other.m_drive;
  m_mediaType = other.m_mediaType;
  m_present = other.m_present;
  m_failed = other.m_failed;
  m_isDrux = other.m_isDrux;
  return *this;
}

VInfo::~VInfo() {
  ReleaseText(&m_shortName);
  ReleaseText(&m_longName);
}

int64_t VInfo::GetFreeHDSpace() const {
  if (m_shortName == nullptr) return -1;
  char root[16];
  const int length = std::snprintf(root, sizeof root, "%s:\\", m_shortName);
  if (length < 0 || static_cast<size_t>(length) >= sizeof root) return -1;
  uint64_t freeToCaller = 0;
  if (!OS::GetDiskFreeSpaceExA(root, &freeToCaller)) return -1;
  return static_cast<int64_t>(freeToCaller);
}

}  // namespace Kelvo
