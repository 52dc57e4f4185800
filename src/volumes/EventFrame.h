// One registry event while its callbacks run: the record it is about, kept alive until the
// event ends, a copy of the record's names for the callbacks, and the callbacks still to call.
#pragma once

#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"

namespace Kelvo {

struct FSystem::EventFrame {
  // Begins an event about `record` (in its slot), with the callbacks installed now.
  EventFrame(FSystem& registry, VInfo* record);
  // Ends the event: destroys the record when it left its slot meanwhile and no outer event is
  // raised for it.
  ~EventFrame();
  EventFrame(const EventFrame&) = delete;
  EventFrame& operator=(const EventFrame&) = delete;

  // A label is read into a 1024-character buffer (VInfo), so every long name fits.
  static constexpr size_t kLongNameSize = 1024;
  static constexpr size_t kShortNameSize = 16;

  FSystem& registry;
  VInfo* record;
  bool dropped = false;  // the record left its slot during the event
  int next = 0;          // index of the next callback to call
  int end;               // callbacks of the event: those installed at its start, less removals
  EventFrame* outer;
  // The record's data as the event began; a null name stays null.
  bool hasLongName;
  bool hasShortName;
  char longName[kLongNameSize];
  char shortName[kShortNameSize];
  DriveType mediaType;
};

}  // namespace Kelvo
