// Builds sampler disc images from a description, for tests, examples and benchmarks.
//
// Describe the disc (partitions -> volumes -> files), call Build() to lay it out in memory,
// then write it with one of the writers in ImageWriter.h. Every on-disc field can also be
// damaged on purpose (see the "damage" fields), so readers can be tested on hostile discs.
//
// Errors: a description that cannot be laid out (too many blocks, bad table index, a name
// with a character outside the alphabet...) throws std::invalid_argument with the reason.
// The builder is not part of libkelvo; nothing here is thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace KelvoDisc {

constexpr uint32_t kSectorSize = 2048;
constexpr uint32_t kBlockSize = 8192;
constexpr uint32_t kSectorsPerBlock = 4;
constexpr int kNameLength = 12;
constexpr int kVolumeSlots = 100;
constexpr int kDirEntries = 341;
constexpr uint32_t kMaxFileSize = 0xFFFFFF;  // the 24-bit size field

// The 41-character name alphabet; name byte i stands for character i.
extern const char kAlphabet[42];

// Twelve name bytes. From text: each character becomes its alphabet index (lower case is
// taken as upper case), padded with spaces (index 10); more than 12 characters or one outside
// the alphabet throws. Raw(): any bytes, such as indexes of 41 and above.
struct Name {
  Name();                         // twelve spaces
  Name(const char* text);         // NOLINT: implicit, so descriptions can say "KICK"
  Name(const std::string& text);  // NOLINT
  static Name Raw(const std::array<uint8_t, kNameLength>& bytes);

  std::array<uint8_t, kNameLength> bytes;
};

// How a file's blocks are linked in the partition's chain table.
enum class Chain {
  Scattered,         // blocks taken in a shuffled order (the default: catches readers that
                     // assume contiguous files)
  Sequential,        // blocks in ascending order, one after another (contiguous unless the
                     // label block lies between)
  OutsidePartition,  // damage: the first block's chain entry names a block past the partition
  Cycle,             // damage: the last block's chain entry leads back to the first block
};

struct File {
  File() = default;
  File(Name fileName, uint8_t fileType, std::vector<uint8_t> contents, uint8_t valid = 1)
      : name(fileName), type(fileType), data(std::move(contents)), validity(valid) {}

  Name name;
  uint8_t type = 'S';  // 'S' sample, 'P' program, 0 end of directory, any other byte as given
  std::vector<uint8_t> data;
  uint8_t validity = 1;  // 1..17 can be opened
  Chain chain = Chain::Scattered;
  std::array<uint8_t, 4> kept{};  // bytes 12..15 of the entry, carried unchanged by readers
  // Damage: written in place of the real values (the chain still covers `data` only).
  std::optional<uint32_t> sizeField;        // 24-bit size (e.g. one running past the chain)
  std::optional<uint16_t> firstBlockField;  // first data block
};

struct Volume {
  Volume() = default;
  Volume(Name volumeName, std::vector<File> entries, int index = 0)
      : tableIndex(index), name(volumeName), files(std::move(entries)) {}

  int tableIndex = 0;  // 0..99
  Name name;
  bool inUse = true;
  // Directory entries in order from entry 0 (at most 341); the entries after them stay zero,
  // so the first of those ends the directory.
  std::vector<File> files;
  // Damage: directory block number written in place of the real one (e.g. past the end).
  std::optional<uint16_t> directoryBlockField;
};

struct Partition {
  std::vector<Volume> volumes;
  // Blocks in the partition; 0 makes it just large enough. A value too small throws.
  uint32_t sizeBlocks = 0;
  // Damage: written as the header's size field in place of the real size (e.g. larger than
  // the image, so later headers lie past its end).
  std::optional<uint16_t> sizeField;
  bool validWords = true;  // words 2, 4, 6 hold 0, 3333, 6666; false writes 0, 1, 2
  uint8_t headerFill = 0;  // bytes 8..197 (covered by partition A's checksum)
};

struct Disc {
  std::vector<Partition> partitions;
  // The disc label (12 name bytes at offset 202 of sector 12, inside partition A's block 3,
  // which the builder then keeps free of data). None: those bytes stay 0. In a partition A of
  // more than 11488 blocks those bytes are also the chain entries of blocks 11488 .. 11493,
  // which the builder therefore never gives to a file, label or not.
  std::optional<Name> label;
  bool badChecksum = false;  // damage: partition A's checksum one more than the sum
  bool endMarker = true;     // a zero-size header after the last partition
  // Damage: the image is cut to this many bytes after layout (a truncated image).
  std::optional<uint64_t> truncateTo;
  uint32_t scatterSeed = 1;  // the shuffled block order is fixed by this seed
};

// Where Build() put one file.
struct FilePlacement {
  int partition;                 // 0 for A
  int volume;                    // index into Partition::volumes
  int entry;                     // index into Volume::files (= directory entry)
  std::vector<uint16_t> blocks;  // the file's blocks in chain order
};

struct Image {
  std::vector<uint8_t> bytes;             // 2048-byte user-data sectors, sector n at byte n * 2048
  std::vector<uint32_t> partitionStarts;  // start sector of each partition
  std::vector<uint32_t> directoryBlocks;  // of each volume, in description order overall
  std::vector<FilePlacement> files;       // in description order

  uint64_t SectorCount() const { return bytes.size() / kSectorSize; }
  // The placement of file `entry` of volume `volume` of partition `partition`; throws when
  // there is none.
  const FilePlacement& PlacementOf(int partition, int volume, int entry) const;
  // Disc byte offset of byte `offset` of a placed file.
  uint64_t FileByteOffset(const FilePlacement& file, uint32_t offset) const;
};

// Lays the disc out. Throws std::invalid_argument when the description cannot be laid out.
Image Build(const Disc& disc);

// The checksum of a header sector: the sum of its 99 16-bit words at offsets 0..196.
uint32_t HeaderChecksum(const uint8_t* header);

// A plain data disc (not a sampler disc) of `sectors` sectors, with an ISO 9660 primary volume
// descriptor at sector 16 whose volume identifier is `volumeId` (at most 32 characters,
// space-padded) and a set terminator at sector 17.
std::vector<uint8_t> BuildIsoImage(const std::string& volumeId, uint32_t sectors = 32);

}  // namespace KelvoDisc
