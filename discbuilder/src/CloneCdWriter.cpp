// CloneCD images: the control file with the disc's full table of contents, the raw sectors
// from LBA 0 and a zeroed subchannel file.
#include <cstdio>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageFiles.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawSize = 2352;
constexpr uint32_t kSubchannelSize = 96;
constexpr uint32_t kLeadIn = 150;

// One [Entry n] of the table of contents: a point, its control and its position.
std::string Entry(int index, int point, int control, uint32_t lba) {
  const uint32_t frames = lba + kLeadIn;
  char text[512];
  std::snprintf(text, sizeof text,
                "[Entry %d]\nSession=1\nPoint=0x%02x\nADR=0x01\nControl=0x%02x\nTrackNo=0\n"
                "AMin=0\nASec=0\nAFrame=0\nALBA=-150\nZero=0\nPMin=%u\nPSec=%u\nPFrame=%u\n"
                "PLBA=%u\n",
                index, point, control, frames / 4500, frames / 75 % 60, frames % 75, lba);
  return text;
}

}  // namespace

std::vector<ImageFile> CloneCdFiles(uint64_t size, const std::string& ccdName,
                                    const TrackOptions& options) {
  const uint32_t dataSectors = uint32_t((size + kSectorSize - 1) / kSectorSize);
  const bool audio = options.audioSectors > 0;
  const uint32_t sectors = dataSectors + options.audioSectors;
  const std::string base = StemOf(ccdName);

  const int lastTrack = audio ? 2 : 1;
  std::string ccd = "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=" + std::to_string(3 + lastTrack) +
                    "\nSessions=1\nDataTracksScrambled=0\nCDTextLength=0\n"
                    "[Session 1]\nPreGapMode=1\nPreGapSubC=0\n";
  // A0 names the first track in PMin, A1 the last; A2 is the lead-out.
  ccd += Entry(0, 0xA0, 0x04, 1 * 4500 - kLeadIn);
  ccd += Entry(1, 0xA1, audio ? 0x00 : 0x04, uint32_t(lastTrack) * 4500 - kLeadIn);
  ccd += Entry(2, 0xA2, audio ? 0x00 : 0x04, sectors);
  ccd += Entry(3, 0x01, 0x04, 0);
  if (audio) ccd += Entry(4, 0x02, 0x00, dataSectors);
  ccd += "[TRACK 1]\nMODE=1\nINDEX 1=0\n";
  if (audio) ccd += "[TRACK 2]\nMODE=0\nINDEX 1=" + std::to_string(dataSectors) + "\n";
  return {ImageFile{base + ".img",
                    {SectorsPart(SectorForm::Mode1Raw),
                     ZerosPart(uint64_t(options.audioSectors) * kRawSize)}},
          ImageFile{base + ".sub", {ZerosPart(uint64_t(sectors) * kSubchannelSize)}},
          ImageFile{ccdName, {TextPart(ccd)}}};
}

void WriteCloneCd(const std::vector<uint8_t>& bytes, const std::string& ccdPath,
                  const TrackOptions& options) {
  WriteImageFiles(CloneCdFiles(bytes.size(), NameOfPath(ccdPath), options), bytes,
                  FolderOfPath(ccdPath));
}

}  // namespace KelvoDisc
