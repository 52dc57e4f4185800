// Writers of built images: plain 2048-byte-sector images and BIN/CUE pairs.
#include "discbuilder/ImageWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageFiles.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawDataOffset = 16;
constexpr uint32_t kLeadInSectors = 150;  // LBA 0 is at 00:02:00
constexpr uint32_t kFramesPerSecond = 75;

uint8_t Bcd(uint32_t value) { return uint8_t(((value / 10) << 4) | (value % 10)); }

std::string Msf(uint32_t frames) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / (60 * kFramesPerSecond),
                frames / kFramesPerSecond % 60, frames % kFramesPerSecond);
  return text;
}

}  // namespace

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<ImageFile> PlainImageFiles(uint64_t, const std::string& name) {
  return {ImageFile{name, {WholeImagePart()}}};
}

void WritePlainImage(const std::vector<uint8_t>& bytes, const std::string& path) {
  WriteImageFiles(PlainImageFiles(bytes.size(), NameOfPath(path)), bytes, FolderOfPath(path));
}

void MakeRawSector(uint32_t lba, const uint8_t* userData, uint8_t* raw) {
  std::memset(raw, 0, kRawSectorSize);
  std::memset(raw + 1, 0xFF, 10);  // sync: 00, ten FF, 00
  uint32_t address = lba + kLeadInSectors;
  raw[12] = Bcd(address / (60 * kFramesPerSecond));
  raw[13] = Bcd(address / kFramesPerSecond % 60);
  raw[14] = Bcd(address % kFramesPerSecond);
  raw[15] = 1;  // mode 1
  std::memcpy(raw + kRawDataOffset, userData, kSectorSize);
}

std::vector<ImageFile> BinCueFiles(uint64_t size, const std::string& cueName,
                                   const CueOptions& options) {
  const std::string binName = options.binName.empty() ? StemOf(cueName) + ".bin" : options.binName;
  // The data track is padded to whole sectors.
  const uint32_t dataSectors = uint32_t((size + kSectorSize - 1) / kSectorSize);
  const SectorForm form =
      options.mode == CueMode::Mode1Raw ? SectorForm::Mode1Raw : SectorForm::Plain;
  return {
      ImageFile{binName,
                {SectorsPart(form), ZerosPart(uint64_t(options.audioSectors) * kRawSectorSize)}},
      ImageFile{cueName, {TextPart(CueSheetText(binName, dataSectors, options))}}};
}

void WriteBinCue(const std::vector<uint8_t>& bytes, const std::string& cuePath,
                 const CueOptions& options) {
  WriteImageFiles(BinCueFiles(bytes.size(), NameOfPath(cuePath), options), bytes,
                  FolderOfPath(cuePath));
}

std::string CueSheetText(const std::string& binName, uint32_t dataSectors,
                         const CueOptions& options) {
  const bool raw = options.mode == CueMode::Mode1Raw;
  std::string cue = "FILE \"" + binName + "\" BINARY\n";
  cue += std::string("  TRACK 01 ") + (raw ? "MODE1/2352" : "MODE1/2048") + "\n";
  if (!options.dataFlags.empty()) cue += "    FLAGS " + options.dataFlags + "\n";
  cue += "    INDEX 01 00:00:00\n";
  if (options.audioSectors > 0) {
    if (!raw) throw std::invalid_argument("an audio track needs the raw data track form");
    cue += "  TRACK 02 AUDIO\n    INDEX 01 " + Msf(dataSectors) + "\n";
  }
  return cue;
}

}  // namespace KelvoDisc
