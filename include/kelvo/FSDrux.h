// Images of the sampler disc's on-disc records: a partition header, a volume table entry and a
// directory entry, with the name alphabet that decodes their names.
//
// Disc layout (all numbers little-endian, unsigned):
//   sector = 2048 bytes; block = 8192 bytes = 4 sectors, numbered from the partition's start.
//   Partition header, first sector of its partition:
//     0    u16  size in blocks (0 ends the run of partitions)
//     2    u16  0      4  u16  3333      6  u16  6666
//     198  u32  checksum: sum of the 99 u16 words at 0..196 (tested in partition A only)
//     202  100 volume table entries of 16 bytes
//     1802 u16 per block: block chain table (continues past the first sector)
//   Volume table entry: 0 name[12], 12 in-use byte, 13 unused, 14 u16 directory block.
//   Directory block: 341 entries of 24 bytes.
//   Directory entry: 0 name[12], 12 four bytes kept, 16 type, 17 u24 size, 20 u16 first block,
//     22 unused, 23 validity (1..17 can be opened).
//   Disc label: 12 name bytes at offset 202 of sector 12.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"

namespace Kelvo {

constexpr int kDruxSectorSize = 2048;
constexpr int kDruxBlockSize = 8192;
constexpr int kDruxSectorsPerBlock = 4;
constexpr int kDruxNameLength = 12;
constexpr int kDruxVolumeSlots = 100;
constexpr int kDruxDirEntries = 341;
constexpr int kDruxMaxPartitions = 26;

// The 41-character name alphabet; byte i of a name stands for character i.
extern KELVO_API const char kDruxAlphabet[42];
// Replaces each of the 12 name bytes by its character (a byte of 41 or above becomes "?"),
// then turns trailing spaces into NUL. The field then holds up to 12 characters, not always
// NUL-terminated.
KELVO_API void DecodeDruxName(char* name);

// One 16-byte volume table entry.
struct KELVO_API FSDruxPartEntry {
  FSDruxPartEntry& operator=(const FSDruxPartEntry& other) = default;

  uint8_t bytes[16];
};

// One 24-byte directory entry.
struct KELVO_API FSDruxEntry {
  FSDruxEntry& operator=(const FSDruxEntry& other) = default;

  const char* Name() const { return reinterpret_cast<const char*>(bytes); }
  uint8_t Type() const { return bytes[16]; }
  uint32_t Size() const { return bytes[17] | (bytes[18] << 8) | (uint32_t(bytes[19]) << 16); }
  uint16_t FirstBlock() const { return uint16_t(bytes[20] | (bytes[21] << 8)); }
  uint8_t Validity() const { return bytes[23]; }

  uint8_t bytes[24];
};

// The first 2048 bytes of a partition header and the partition's start sector.
struct KELVO_API FSDruxPart {
  FSDruxPart();
  FSDruxPart& operator=(const FSDruxPart& other) = default;

  // The words at offsets 2, 4 and 6 hold 0, 3333 and 6666.
  bool PassCheck() const;
  uint16_t SizeInBlocks() const { return uint16_t(header[0] | (header[1] << 8)); }
  // Volume table entry `index` (0..99).
  const FSDruxPartEntry& Volume(int index) const;

  uint8_t header[kDruxSectorSize];
  int32_t startSector;
};

}  // namespace Kelvo
