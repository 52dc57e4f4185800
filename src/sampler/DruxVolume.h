// How the registry meets sampler discs as volumes: detection, the naming probe of a sampler
// record, and the disc label.
#pragma once

#include "kelvo/DriveType.h"

namespace Kelvo {

// Whether drive number `drive` (0 .. 25) holds a sampler disc: a data first track, a partition
// A of non-zero size and a header checksum that holds. False without the CD access module.
bool IsDruxDisc(int drive);

// Names a sampler record: media type 5, short name "DRUX_<letter>", long name the disc label
// or null when it has none. The texts are new, from malloc; the caller frees them. Always true.
bool ProbeDruxVolume(int drive, char** shortName, char** longName, DriveType* mediaType);

// The disc label, decoded, into `label` (room for at least 13 characters); false when sector 12
// cannot be read or a label byte lies outside the name alphabet.
bool ReadDruxLabel(int drive, char* label);

}  // namespace Kelvo
