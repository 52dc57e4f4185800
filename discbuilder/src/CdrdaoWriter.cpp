// cdrdao images: a .toc naming a .bin beside it for every track.
#include <cstdio>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageFiles.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawSize = 2352;

std::string Msf(uint64_t frames) {
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned(frames / 4500),
                unsigned(frames / 75 % 60), unsigned(frames % 75));
  return text;
}

}  // namespace

std::vector<ImageFile> CdrdaoTocFiles(uint64_t size, const std::string& tocName, bool raw,
                                      const TrackOptions& options) {
  const SectorForm form = raw ? SectorForm::Mode1Raw : SectorForm::Plain;
  const uint64_t dataSectors = (size + kSectorSize - 1) / kSectorSize;
  const uint64_t dataBytes = dataSectors * SectorSizeOf(form);
  const std::string binName = StemOf(tocName) + ".bin";

  std::string toc = "// built disc\nCD_ROM\n\n";
  toc += std::string("TRACK ") + (raw ? "MODE1_RAW" : "MODE1") + "\nNO COPY\n";
  toc += "DATAFILE \"" + binName + "\" " + Msf(dataSectors) + " // " + std::to_string(dataBytes) +
         " bytes\n";
  if (options.audioSectors > 0) {
    toc += "\nTRACK AUDIO\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n";
    toc += "FILE \"" + binName + "\" #" + std::to_string(dataBytes) + " 0 " +
           Msf(options.audioSectors) + "\n";
  }
  return {
      ImageFile{binName, {SectorsPart(form), ZerosPart(uint64_t(options.audioSectors) * kRawSize)}},
      ImageFile{tocName, {TextPart(toc)}}};
}

void WriteCdrdaoToc(const std::vector<uint8_t>& bytes, const std::string& tocPath, bool raw,
                    const TrackOptions& options) {
  WriteImageFiles(CdrdaoTocFiles(bytes.size(), NameOfPath(tocPath), raw, options), bytes,
                  FolderOfPath(tocPath));
}

}  // namespace KelvoDisc
