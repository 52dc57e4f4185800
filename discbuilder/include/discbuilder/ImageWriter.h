// Writes built disc images to files: a plain image of 2048-byte sectors, or a BIN/CUE pair with
// raw 2352-byte sectors (sync pattern, header, user data) or plain 2048-byte sectors.
//
// Writers throw std::runtime_error when a file cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KelvoDisc {

constexpr uint32_t kRawSectorSize = 2352;  // a raw MODE1 sector, as MODE1/2352 tracks hold them

// `size` bytes at `data` into a new or emptied file at `path`.
void WriteFile(const std::string& path, const void* data, size_t size);

// `bytes` as they stand (a trailing partial sector stays partial).
void WritePlainImage(const std::vector<uint8_t>& bytes, const std::string& path);

enum class CueMode {
  Mode1Raw,    // TRACK 01 MODE1/2352: each 2048-byte sector wrapped in a raw 2352-byte sector
  Mode1Plain,  // TRACK 01 MODE1/2048: the sectors as they stand
};

struct CueOptions {
  CueMode mode = CueMode::Mode1Raw;
  std::string binName;        // the FILE name; empty: the cue's file name with ".bin"
  std::string dataFlags;      // e.g. "DCP": a FLAGS line for the data track
  uint32_t audioSectors = 0;  // > 0: an AUDIO track of that many silent 2352-byte sectors
                              // after the data track, in the same file
};

// The cue sheet of a .bin called `binName` whose data track holds `dataSectors` sectors.
std::string CueSheetText(const std::string& binName, uint32_t dataSectors,
                         const CueOptions& options = {});

// Writes the .bin beside `cuePath` and the cue sheet itself.
void WriteBinCue(const std::vector<uint8_t>& bytes, const std::string& cuePath,
                 const CueOptions& options = {});

// One raw MODE1 sector: 12-byte sync pattern, BCD address of `lba` (with the 150-sector
// lead-in offset), mode byte 1, the 2048 bytes of `userData`, and zeroed EDC/ECC.
void MakeRawSector(uint32_t lba, const uint8_t* userData, uint8_t* raw2352);

}  // namespace KelvoDisc
