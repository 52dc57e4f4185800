// Sector-level access to the disc in a CD-ROM drive, for tools that copy or check a damaged
// disc: its size, reads of raw sectors past every cache, and a walk of the sampler layout that
// names the sectors each structure and each file uses.
//
// Nothing throws. Calls run on the thread that loaded the library; the walk keeps no state
// between calls and may read from any source its caller gives it.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"

namespace Kelvo {

// The 2048-byte sectors of the disc in CD-ROM drive `letter` (either case), from its table of
// contents; -1 when the drive holds no readable disc.
KELVO_API int64_t DiscSectorCount(char letter);
// The sectors of the disc's first track, where a sampler disc keeps its data: up to where the
// second track begins, or DiscSectorCount for a disc of one track; -1 as there.
KELVO_API int64_t DiscDataSectorCount(char letter);

// Reads `count` (1 or more) sectors from sector `first` of the disc in drive `letter` into
// `out` (count × 2048 bytes), in one request to the medium and past the drive's cache, so that
// a damaged sector fails however often it is asked for. An optical drive bounds each request
// in time (20 seconds). False when any sector cannot be read or lies off the disc; `out` then
// holds no promise.
KELVO_API bool ReadDiscSectors(char letter, uint32_t first, uint32_t count, void* out);

// What a place of the layout is.
enum class DruxUse : uint8_t {
  kPartitionHeader,  // the first sector of a partition: header and volume table
  kLabel,            // sector 12, which holds the disc's label
  kChainTable,       // the sectors of a partition's block chain table (from its header sector)
  kDirectory,        // the block of a volume's directory
  kFile,             // the sectors of a file's bytes, in file order
};

// Why a file's chain stopped before its size was covered.
enum class DruxChainEnd : uint8_t {
  kNone,        // it covers the size
  kUnreadable,  // a chain table sector it needs cannot be read
  kOutside,     // an entry (or the first block) names block 0 or one past the partition
  kLoop,        // it comes back to a block it used already
  kOffDisc,     // a block lies past the end of the medium
};

// Sectors [first, first + count).
struct DruxSectorRun {
  uint32_t first;
  uint32_t count;
};

// One place the walk found. Its texts and runs live until the callback returns.
struct DruxPlace {
  DruxUse use;
  int partition;  // 0 for A
  int volume;     // volume table entry; -1 for the places of a partition and the label
  int entry;      // directory entry of a file; -1 otherwise
  // "A", "A/VOLUME" or "A/VOLUME/NAME.S" (".S" samples, ".P" programs, no extension for other
  // kinds); "" for the label.
  char name[32];
  uint32_t bytes;  // a file's size; 0 for structures
  // The sectors, in order: a file's only as far as its chain could be followed, and of its last
  // block only those that hold its bytes.
  const DruxSectorRun* runs;
  int runCount;
  // False when a sector of the structure could not be read (the places it would have led to
  // are then missing), or when a file's chain could not be followed to its end (a chain table
  // sector that cannot be read, or an entry leading out of the partition).
  bool whole;
  // Added for checks; reported besides the fields above, which keep their meaning.
  DruxChainEnd chainEnd;  // a file's; kNone for structures
  uint32_t blocks;        // a file's blocks reached (each once); a partition's size in blocks
                          // for its header and chain table
};

// Reads sector `sector` into `out` (2048 bytes) for the walk; false when it cannot be read.
using DruxSectorReader = bool (*)(void* context, uint32_t sector, uint8_t* out);
// Receives each place.
using DruxPlaceReport = void (*)(void* context, const DruxPlace& place);

// Walks the sampler layout of a disc of `sectorCount` sectors, reading every sector it needs
// through `read` once: the partition headers from sector 0 along the partition run, the label
// sector, each partition's chain table, then the directories of its volumes (table entries 0
// to 98 marked in use; a directory block of 0 or past the partition is reported as a
// directory without sectors, not whole). Every place is reported, the structures in that order and
// then the files (directory entries of types above 32 with a validity byte of 1 to 17). Places read
// in part are reported with `whole` false, and what could be read of them is used. Positions are
// checked against `sectorCount` before each read. False only when sector 0 cannot be read or
// holds no partition (size 0); nothing is reported then.
KELVO_API bool WalkDruxLayout(uint32_t sectorCount, DruxSectorReader read, DruxPlaceReport report,
                              void* context);

}  // namespace Kelvo
