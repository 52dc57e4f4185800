// The steps of a sampler listing that the first entry and every later one share: which volume
// or file comes next, and how an entry is written into the caller's record.
#pragma once

#include <cstdint>

#include "common/EntryText.h"
#include "kelvo/FStat.h"

namespace Kelvo {

// The first volume table entry after `after` (up to entry 98) that holds a volume with a name:
// in use, and not all spaces (a blank name names no folder a path could reach). -1 when none.
int NextListedVolume(const uint8_t* header, int after);

// The first directory entry after `after` whose type `typeMask` asks for (programs first,
// then samples); a type byte of 0 ends the directory. -1 when none.
int NextListedFile(const uint8_t* directory, int after, int32_t typeMask);

// Each report writes only the entry's text into a name that reads all zeros (see ClearName and
// ClearWrittenName), so the name stays NUL-terminated and zero past its text.

// Partition `index` as the folder "A/".
void ReportPartition(FStat* record, int index);
// Volume `slot` of a raw header as "VOLUME/", or, with `flattened`, as "A/VOLUME/" with its
// partition's letter; the N-th listed volume of a name as "VOLUME~N/".
void ReportVolume(FStat* record, const uint8_t* header, int slot, int partition, bool flattened);
// File `entry` of a numbered listing buffer (NumberListedFiles) as "NAME.S" or "NAME.P", the
// N-th of its type and name as "NAME~N.S"; only the name is written.
void ReportFile(FStat* record, const uint8_t* directory, int entry, int32_t typeMask);

// Reports the first file after entry `*entry` of the numbered listing buffer that NextListedFile
// finds and moves `*entry` to it; false, with `*entry` unchanged, when there is none.
bool ReportNextListedFile(FStat* record, const uint8_t* directory, int32_t* entry,
                          int32_t typeMask);

// Empties the record's name whatever it holds, as a listing's first step does.
void ClearName(FStat* record);

// Empties a name that reads all zeros past its text, as every step and every scan leave it
// (and callers must not change it between steps): only the text's bytes can be nonzero, so only
// they are cleared.
inline void ClearWrittenName(FStat* record) { ClearNameText(record->name); }

}  // namespace Kelvo
