// Writes built disc images in the other common image formats, from the same 2048-byte
// user-data sectors as the plain and BIN/CUE writers: Nero (.nrg, both footer versions),
// CloneCD (.ccd/.img/.sub), Alcohol (.mds/.mdf), cdrdao (.toc/.bin) and raw-sector ISO files.
//
// Writers throw std::runtime_error when a file cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KelvoDisc {

// How the 2048 user-data bytes of a sector are stored.
enum class SectorForm {
  Plain,          // 2048 bytes as they stand
  Mode1Raw,       // 2352: sync, header (mode 1), data at 16, zeroed EDC/ECC
  Mode2Form1Raw,  // 2352: sync, header (mode 2), subheader twice, data at 24
  Mode2Form1,     // 2336: subheader twice, data at 8
};

uint32_t SectorSizeOf(SectorForm form);

// The 2048 bytes at `data` stored in `form` at `out` (SectorSizeOf(form) bytes), as the sector
// of address `lba`.
void LaySector(SectorForm form, uint32_t lba, const uint8_t* data, uint8_t* out);

// `bytes` padded to whole sectors, each stored in `form`; sector i has address `firstLba` + i.
std::vector<uint8_t> LaySectors(const std::vector<uint8_t>& bytes, SectorForm form,
                                uint32_t firstLba = 0);

struct TrackOptions {
  uint32_t audioSectors = 0;  // > 0: an audio track of that many silent sectors after the data
};

enum class NrgVersion {
  V1,  // "NERO" footer, DAOI track table, 2048-byte mode 1 sectors
  V2,  // "NER5" footer, DAOX track table, raw mode 1 sectors after a stored 150-sector pregap
};

// The image, its track table and the footer in one file.
void WriteNrg(const std::vector<uint8_t>& bytes, const std::string& path, NrgVersion version,
              const TrackOptions& options = {});

// `ccdPath` and, beside it with the same name, the .img of raw mode 1 sectors and a .sub of
// zeroed subchannel data.
void WriteCloneCd(const std::vector<uint8_t>& bytes, const std::string& ccdPath,
                  const TrackOptions& options = {});

// `mdsPath` and the .mdf beside it (named "*.mdf" in the descriptor), raw mode 2 form 1
// sectors.
void WriteMds(const std::vector<uint8_t>& bytes, const std::string& mdsPath,
              const TrackOptions& options = {});

// `tocPath` and a .bin of the same name beside it: TRACK MODE1 (2048-byte sectors) or, with
// `raw`, TRACK MODE1_RAW; the audio track takes its sectors from the same .bin.
void WriteCdrdaoToc(const std::vector<uint8_t>& bytes, const std::string& tocPath, bool raw = false,
                    const TrackOptions& options = {});

// One file of sectors in `form` (Mode1Raw, Mode2Form1Raw or Mode2Form1), no descriptor.
void WriteRawSectorIso(const std::vector<uint8_t>& bytes, const std::string& path, SectorForm form);

}  // namespace KelvoDisc
