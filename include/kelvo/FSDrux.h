// Images of the sampler disc's on-disc records: a partition header, a volume table entry and a
// directory entry, with the name alphabet that decodes their names. All multi-byte numbers on
// the disc are unsigned and little-endian; the byte offsets of every field are named below.
#pragma once

#include <cstddef>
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

// Where each field lies.
namespace DruxLayout {
// Partition header, at the first sector of its partition (block 0).
constexpr size_t kPartSize = 0;           // u16: partition size in blocks; 0 ends the run
constexpr size_t kPartWordZero = 2;       // u16: 0 in a valid header
constexpr size_t kPartWord3333 = 4;       // u16: 3333 in a valid header
constexpr size_t kPartWord6666 = 6;       // u16: 6666 in a valid header
constexpr size_t kPartChecksum = 198;     // u32: sum of the u16 words at 0..196 (partition A)
constexpr int kChecksumWords = 99;        // the words the checksum covers
constexpr size_t kPartVolumeTable = 202;  // 100 volume table entries of 16 bytes
constexpr size_t kPartChainTable = 1802;  // u16 per block: the block after block b, at 2 * b

// Volume table entry.
constexpr size_t kVolumeEntrySize = 16;
constexpr size_t kVolName = 0;       // 12 name bytes
constexpr size_t kVolInUse = 12;     // u8: non-zero when the entry holds a volume
constexpr size_t kVolDirBlock = 14;  // u16: block number of the volume's directory

// Directory entry, entry j at 24 * j of the directory block.
constexpr size_t kDirEntrySize = 24;
constexpr size_t kEntName = 0;         // 12 name bytes
constexpr size_t kEntType = 16;        // u8: file type (0 ends the directory)
constexpr size_t kEntSize = 17;        // u24: file size in bytes
constexpr size_t kEntFirstBlock = 20;  // u16: the file's first data block
constexpr size_t kEntValidity = 23;    // u8: 1..17 when the entry can be opened

// Disc label: 12 name bytes at this offset of this sector.
constexpr int kLabelSector = 12;
constexpr size_t kLabelOffset = 202;

inline uint16_t LoadU16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
inline uint32_t LoadU24(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16);
}
inline uint32_t LoadU32(const uint8_t* at) { return LoadU24(at) | (uint32_t(at[3]) << 24); }
}  // namespace DruxLayout

// The 41-character name alphabet; byte i of a name stands for character i.
extern KELVO_API const char kDruxAlphabet[42];
// Replaces each of the 12 name bytes by its character (a byte of 41 or above becomes "?"),
// then turns trailing spaces into NUL. The field then holds up to 12 characters, not always
// NUL-terminated.
KELVO_API void DecodeDruxName(char* name);

// Names that come again. A partition may hold two volumes of one name, and a volume two samples
// (or two programs) of one name; listings show the N-th holder of such a name (N >= 2, in table
// or directory order) as NAME~N, and a path reaches it by that name, so that every entry has a
// name of its own and keeps it from run to run. "~" lies outside the alphabet: no name on a disc
// reads that way.
constexpr char kDruxRepeatMark = '~';
// The N of a name "NAME~N" (NAME of 1 to 12 characters, N from 2 to 341 without leading zeros),
// with the length of NAME in `*baseLength` when given; 1 for any other name, with its whole
// length. Null reads as the empty name.
KELVO_API int DruxNameOrdinal(const char* name, size_t* baseLength);

// One 16-byte volume table entry.
struct KELVO_API FSDruxPartEntry {
  const char* Name() const { return reinterpret_cast<const char*>(bytes + DruxLayout::kVolName); }
  bool InUse() const { return bytes[DruxLayout::kVolInUse] != 0; }
  uint16_t DirectoryBlock() const { return DruxLayout::LoadU16(bytes + DruxLayout::kVolDirBlock); }

  uint8_t bytes[DruxLayout::kVolumeEntrySize];
};

// One 24-byte directory entry.
struct KELVO_API FSDruxEntry {
  // Up to 12 characters, not always NUL-terminated.
  const char* Name() const { return reinterpret_cast<const char*>(bytes + DruxLayout::kEntName); }
  uint8_t Type() const { return bytes[DruxLayout::kEntType]; }
  uint32_t Size() const { return DruxLayout::LoadU24(bytes + DruxLayout::kEntSize); }
  uint16_t FirstBlock() const { return DruxLayout::LoadU16(bytes + DruxLayout::kEntFirstBlock); }
  uint8_t Validity() const { return bytes[DruxLayout::kEntValidity]; }

  uint8_t bytes[DruxLayout::kDirEntrySize];
};

// The first 2048 bytes of a partition header and the partition's start sector.
struct KELVO_API FSDruxPart {
  FSDruxPart();

  // The words at offsets 2, 4 and 6 hold 0, 3333 and 6666.
  bool PassCheck() const;
  uint16_t SizeInBlocks() const { return DruxLayout::LoadU16(header + DruxLayout::kPartSize); }
  // A copy of volume table entry `index` (0..99); all zeros outside that range.
  FSDruxPartEntry Volume(int index) const;
  // The table entry (0..98) of the volume that listings show under the folder name `name`:
  // among the entries in use and with a name, the first whose name equals it as paths compare
  // names, or the N-th for NAME~N. For a header whose names are decoded, as a volume record
  // keeps them (GetPartition). -1 when none.
  int FindListedVolume(const char* name) const;

  uint8_t header[kDruxSectorSize];
  int32_t startSector;
};

}  // namespace Kelvo
