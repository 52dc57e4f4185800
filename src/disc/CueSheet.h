// Parsing of cue sheets: which files hold the disc, and the tracks in them. A cue sheet is
// outside input: a sheet that is malformed, or that names a file outside its own folder, is
// refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace Kelvo {

enum class CueTrackMode {
  Mode1Raw,    // MODE1/2352: user data at byte 16 of each raw sector
  Mode1Plain,  // MODE1/2048
  Audio,       // AUDIO: 2352-byte sectors, no user data
};

struct CueTrack {
  uint8_t number;  // 1..99, consecutive
  CueTrackMode mode;
  uint8_t control;      // the Q-channel control nibble: 0x4 data, 0x2 copy permitted, ...
  size_t file;          // index into CueSheet::files
  uint32_t firstFrame;  // first frame of the track in its file (INDEX 00 when given)
  uint32_t startFrame;  // INDEX 01, frames from the start of its file
};

struct CueSheet {
  std::vector<std::string> files;  // FILE names, '\' taken as '/', relative to the cue's folder
  std::vector<CueTrack> tracks;    // in order
};

// Sector size of a track mode in its file.
uint32_t CueSectorSize(CueTrackMode mode);

// Parses `text`. A sheet it refuses answers kCorrupt with the reason, "cue sheet line 3: bad
// INDEX" (or "cue sheet: no FILE" for what no line shows), and leaves `out` undefined.
Status ParseCueSheet(const std::string& text, CueSheet* out);

}  // namespace Kelvo
