// The registry's four volume and media events: records made, refreshed, replaced or dropped as
// volumes and media arrive and leave, and the callbacks told of each.
#include "cdaccess/CDInterface.h"
#include "kelvo/FSystem.h"
#include "kelvo/VDruxInfo.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"
#include "sampler/DruxVolume.h"

namespace Kelvo {

void FSystem::ReplaceRecord(int drive) {
  delete m_drives[drive];
  m_drives[drive] = nullptr;
  m_drives[drive] = VInfo::Create(drive);
}

void FSystem::NewVolume(int drive, DriveAccess) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  ReplaceRecord(drive);
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  if (!record->OK()) {
    delete record;
    m_drives[drive] = nullptr;
    return;
  }
  RaiseEvent(kEventNewVolume, record);
}

void FSystem::NewMedia(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  VInfo* record = m_drives[drive];
  bool refresh = true;
  if (record == nullptr) {
    refresh = false;  // a fresh record keeps the presence it is given below
  } else if (record->IsDrux()) {
    if (IsDruxDisc(drive)) {
      static_cast<VDruxInfo*>(record)->FirstInit();
    } else {
      refresh = false;
    }
  } else if (record->MediaType() == DRIVE_CDROM && IsDruxDisc(drive)) {
    // A sampler disc in a drive that had a base record: it needs a sampler record.
    refresh = false;
  }
  if (!refresh) ReplaceRecord(drive);
  record = m_drives[drive];
  if (record == nullptr) return;
  record->m_present = 1;
  if (refresh) record->GetInfos(-1);
  RaiseEvent(kEventNewMedia, record);
}

void FSystem::RemoveMedia(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  // Sectors of the disc that left must not answer reads of the next one.
  if (record->IsDrux() && CDIL.m_cd != nullptr) {
    if (CDDrive* cdDrive = CDIL.m_cd->GetDriveByIntIndex(drive)) cdDrive->ClearCache();
  }
  RaiseEvent(kEventRemoveMedia, record);
  record->m_present = 0;
}

void FSystem::RemoveVolume(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  RaiseEvent(kEventRemoveVolume, record);
  delete record;
  m_drives[drive] = nullptr;
}

}  // namespace Kelvo
