// Steps shared by opening and listing places on a sampler disc: the drive and partition a path
// names, the walk along the run of partition headers, the volume search and the file types.
#pragma once

#include <cstdint>

#include "kelvo/FSDrux.h"
#include "kelvo/FString.h"
#include "sampler/DruxDisc.h"

namespace Kelvo {

// The drive number (0 = A .. 25 = Z) of a sampler path: character 5 of its drive component
// (DRUX_D), a letter in either case or a digit. False for A and B (never read: they are
// floppy drives), a component shorter than six characters, or a character naming no drive.
bool DruxDriveNumber(const FString& path, int* drive);

// The partition number its first folder names (its first letter, in either case, minus 'A'),
// kNoPartitionFolder when the path has no first folder, or kNotAPartition when the folder does
// not begin with a letter. Such a folder names no place on the disc: read as the root, a walk
// would find the root again inside it and never end.
constexpr int kNoPartitionFolder = -1;
constexpr int kNotAPartition = -2;
int DruxPartitionNumber(const FString& path);

// Reads the header of partition `partition` (0 for A) into `header` (2048 bytes) and its start
// sector into `*start`. False for a partition beyond the run (a header of size 0 before it),
// beyond the 26 a disc can name, or a failed read, which alone sets `*unreadable` (when given).
bool WalkToPartition(const DruxDisc& disc, int partition, uint8_t* header, int64_t* start,
                     bool* unreadable = nullptr);

// The volume table entry of the raw header that the folder name `name` names: the listed
// volume of that name (the N-th for NAME~N); for a plain name no listed volume has, the first
// of entries 0 .. fallbackSlots - 1 of that name whatever its state (0: listed volumes only).
// -1 when none.
int FindVolume(const uint8_t* header, const char* name, int fallbackSlots);

// Raw volume table entry `index` (0 .. 99) of a header image.
inline const uint8_t* VolumeEntryAt(const uint8_t* header, int index) {
  return header + DruxLayout::kPartVolumeTable + size_t(index) * DruxLayout::kVolumeEntrySize;
}

// Whether entry `index` of a raw header holds a volume that listings show: in use, and with
// a name that is not all spaces (a blank name names no folder a path could reach).
bool IsListedVolume(const uint8_t* header, int index);
// Raw directory entry `index` (0 .. 340) of a directory block.
inline const uint8_t* DirEntryAt(const uint8_t* block, int index) {
  return block + size_t(index) * DruxLayout::kDirEntrySize;
}

// Volume table entries 0 .. 98 are looked at by path and by listing; entry 99 never is.
constexpr int kSearchedVolumeSlots = kDruxVolumeSlots - 1;

// Whether directory entry `entry` can be opened, and is listed by GetVolEntries: its validity
// byte holds 1 to 17 and its type byte lies above 32.
inline bool IsOpenableEntry(const uint8_t* entry) {
  const uint8_t validity = entry[DruxLayout::kEntValidity];
  return validity >= 1 && validity <= 17 && entry[DruxLayout::kEntType] > 32;
}

// File types of a directory entry's type byte (asked of every entry a listing steps over).
inline bool IsSampleType(uint8_t type) { return type == 'S' || type == 's' || type == 0xF3; }
inline bool IsProgramType(uint8_t type) { return type == 'P' || type == 'p' || type == 0xF0; }

// Bits of the type mask a listing keeps from its pattern list.
enum : int32_t {
  kDruxMaskProgram = 0x2,
  kDruxMaskSample = 0x4,
  kDruxMaskKindE = 0x8,
  kDruxMaskKindD = 0x10,
};

}  // namespace Kelvo
