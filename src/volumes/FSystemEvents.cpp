// The registry's four volume and media events: records made, refreshed, replaced or dropped as
// volumes and media arrive and leave, and the callbacks told of each, safe against callbacks
// that change the registry while they run.
#include <cstring>

#include "cdaccess/CDInterface.h"
#include "kelvo/FSystem.h"
#include "kelvo/VDruxInfo.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"
#include "sampler/DruxVolume.h"
#include "volumes/EventFrame.h"

namespace Kelvo {

namespace {

// Copies `text` into `out` of `size` bytes, cut to fit; false for a null text.
bool CopyName(const char* text, char* out, size_t size) {
  if (text == nullptr) {
    out[0] = '\0';
    return false;
  }
  const size_t length = strnlen(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return true;
}

}  // namespace

FSystem::EventFrame::EventFrame(FSystem& owner, VInfo* held)
    : registry(owner),
      record(held),
      end(owner.m_callbackCount),
      outer(owner.m_events),
      hasLongName(CopyName(held->LongName(), longName, sizeof longName)),
      hasShortName(CopyName(held->ShortName(), shortName, sizeof shortName)),
      mediaType(held->MediaType()) {
  registry.m_events = this;
}

FSystem::EventFrame::~EventFrame() {
  registry.m_events = outer;
  if (!dropped) return;
  for (const EventFrame* frame = outer; frame != nullptr; frame = frame->outer) {
    if (frame->record == record) return;  // the outer event destroys it when it ends
  }
  delete record;
}

void FSystem::RaiseEvent(int event, EventFrame* frame) {
  // The list may grow, shrink or move while callbacks run; the frame keeps its place in it.
  while (frame->next < frame->end) {
    const FSystemCallback callback = m_callbacks[frame->next++];
    callback(event, frame->hasLongName ? frame->longName : nullptr,
             frame->hasShortName ? frame->shortName : nullptr, frame->mediaType);
  }
}

void FSystem::ForgetCallback(int index) {
  for (EventFrame* frame = m_events; frame != nullptr; frame = frame->outer) {
    if (index < frame->end) --frame->end;
    if (index < frame->next) --frame->next;
  }
}

void FSystem::DropRecord(int drive) {
  if (m_drives == nullptr) return;
  VInfo* record = m_drives[drive];
  m_drives[drive] = nullptr;
  if (record == nullptr) return;
  bool held = false;
  for (EventFrame* frame = m_events; frame != nullptr; frame = frame->outer) {
    if (frame->record == record) {
      frame->dropped = true;
      held = true;
    }
  }
  if (!held) delete record;
}

void FSystem::ReplaceRecord(int drive) {
  DropRecord(drive);
  m_drives[drive] = VInfo::Create(drive);
}

void FSystem::NewVolume(int drive, DriveAccess) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  ReplaceRecord(drive);
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  if (!record->OK()) {
    DropRecord(drive);
    return;
  }
  EventFrame frame(*this, record);
  RaiseEvent(kEventNewVolume, &frame);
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
  EventFrame frame(*this, record);
  RaiseEvent(kEventNewMedia, &frame);
}

void FSystem::RemoveMedia(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  // Sectors of the disc that left must not answer reads of the next one.
  if (record->IsDrux() && CDIL.m_cd != nullptr) {
    if (CDDrive* cdDrive = CDIL.m_cd->GetDriveByIntIndex(drive)) cdDrive->ClearCache();
  }
  EventFrame frame(*this, record);
  RaiseEvent(kEventRemoveMedia, &frame);
  if (!frame.dropped) record->m_present = 0;
}

void FSystem::RemoveVolume(int drive) {
  if (m_drives == nullptr || !IsDriveNumber(drive)) return;
  VInfo* record = m_drives[drive];
  if (record == nullptr) return;
  EventFrame frame(*this, record);
  RaiseEvent(kEventRemoveVolume, &frame);
  // A record a callback has dropped already, and whatever it put in the slot, stay as they are.
  if (!frame.dropped) DropRecord(drive);
}

}  // namespace Kelvo
