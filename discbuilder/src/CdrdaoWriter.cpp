// cdrdao images: a .toc naming a .bin beside it for every track.
#include <cstdio>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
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

void WriteCdrdaoToc(const std::vector<uint8_t>& bytes, const std::string& tocPath, bool raw,
                    const TrackOptions& options) {
  std::vector<uint8_t> bin = LaySectors(bytes, raw ? SectorForm::Mode1Raw : SectorForm::Plain);
  const uint64_t dataBytes = bin.size();
  const uint64_t dataSectors =
      dataBytes / SectorSizeOf(raw ? SectorForm::Mode1Raw : SectorForm::Plain);
  bin.resize(bin.size() + size_t(options.audioSectors) * kRawSize);
  const size_t slash = tocPath.find_last_of('/');
  const size_t dot = tocPath.find_last_of('.');
  const std::string binName = tocPath.substr(slash + 1, dot - slash - 1) + ".bin";
  WriteFile(tocPath.substr(0, slash + 1) + binName, bin.data(), bin.size());

  std::string toc = "// built disc\nCD_ROM\n\n";
  toc += std::string("TRACK ") + (raw ? "MODE1_RAW" : "MODE1") + "\nNO COPY\n";
  toc += "DATAFILE \"" + binName + "\" " + Msf(dataSectors) + " // " + std::to_string(dataBytes) +
         " bytes\n";
  if (options.audioSectors > 0) {
    toc += "\nTRACK AUDIO\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n";
    toc += "FILE \"" + binName + "\" #" + std::to_string(dataBytes) + " 0 " +
           Msf(options.audioSectors) + "\n";
  }
  WriteFile(tocPath, toc.data(), toc.size());
}

}  // namespace KelvoDisc
