// Test helpers that write a described disc into a temporary file in one of the image formats,
// ready to be put into a CD-ROM drive (Kelvo::Host::InsertDisc).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoTest {

enum class DiscForm {
  Plain,      // 2048-byte sectors, "disc.img"
  CueRaw,     // "disc.cue" + "disc.bin", TRACK 01 MODE1/2352
  CuePlain,   // "disc.cue" + "disc.bin", TRACK 01 MODE1/2048
  NrgV1,      // "disc.nrg", NERO footer, DAOI, 2048-byte sectors
  NrgV2,      // "disc.nrg", NER5 footer, DAOX, raw sectors after a stored pregap
  CloneCd,    // "disc.ccd" + "disc.img" + "disc.sub", raw mode 1 sectors
  Mds,        // "disc.mds" + "disc.mdf", raw mode 2 form 1 sectors
  Cdrdao,     // "disc.toc" + "disc.bin", TRACK MODE1
  CdrdaoRaw,  // "disc.toc" + "disc.bin", TRACK MODE1_RAW
  Iso2352,    // "disc.iso", raw mode 1 sectors
  Iso2336,    // "disc.iso", 2336-byte mode 2 form 1 sectors
};

// Every form, for tests that check all of them give the same bytes, listings and answers.
extern const DiscForm kAllDiscForms[11];
const char* DiscFormName(DiscForm form);
// Whether `form` stores more than the 2048 user-data bytes per data sector, so that its sectors
// are read with preadv2 rather than pread.
bool StoresRawSectors(DiscForm form);

// A disc image in a temporary folder of its own; the folder is removed with the object.
class DiscImageFile {
 public:
  DiscImageFile(const std::vector<uint8_t>& bytes, DiscForm form = DiscForm::Plain,
                const KelvoDisc::CueOptions& cue = {});
  ~DiscImageFile();
  DiscImageFile(const DiscImageFile&) = delete;
  DiscImageFile& operator=(const DiscImageFile&) = delete;

  // The file to insert: the image or its descriptor.
  const std::string& Path() const { return m_path; }
  // The folder holding it (and the data files of a descriptor).
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_path;
};

// Builds `disc` and writes it in `form`.
std::unique_ptr<DiscImageFile> WriteDisc(const KelvoDisc::Disc& disc,
                                         DiscForm form = DiscForm::Plain);

// A disc with one partition "A", one volume `volume` at table index 0 and the given files:
// the common fixture. `files` of type 'S' unless set otherwise.
KelvoDisc::Disc OneVolumeDisc(const char* volume, std::vector<KelvoDisc::File> files);
// Two partitions of small samples, for damaging: A holds KIT 1 (KICK, bytes 1 2) and KIT 2
// (HAT, byte 3) at table entries 0 and 1, B holds PIANO (C3, byte 4).
KelvoDisc::Disc TwoPartitionDisc();
// The disc the rescue tests damage: partition A of 200 blocks, so that its chain table runs
// into a second sector (PAD's chain among it), with DRUMS (KICK, SNARE, KIT.P) and LONG (PAD,
// 150 blocks); partition B of 40 blocks with PIANO (C3); the label RESCUE. Its files, in
// Build's order, are RescueFile's values.
KelvoDisc::Disc RescueDisc();
enum RescueFile { kKick, kSnare, kKit, kPad, kC3 };
// The disc byte at which partition `partition` (0 for A) of `disc` begins once built.
uint64_t PartitionStartByte(const KelvoDisc::Disc& disc, int partition);

// `size` bytes that differ from block to block and from file to file (seeded by `seed`), so a
// read of the wrong block or file shows.
std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed);

}  // namespace KelvoTest
