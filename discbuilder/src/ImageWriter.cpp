// Writers of built images: plain 2048-byte-sector images and BIN/CUE pairs.
#include "discbuilder/ImageWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"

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

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

void WritePlainImage(const std::vector<uint8_t>& bytes, const std::string& path) {
  WriteFile(path, bytes.data(), bytes.size());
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

void WriteBinCue(const std::vector<uint8_t>& bytes, const std::string& cuePath,
                 const CueOptions& options) {
  std::string binName = options.binName;
  if (binName.empty()) {
    binName = BaseName(cuePath);
    size_t dot = binName.find_last_of('.');
    binName = (dot == std::string::npos ? binName : binName.substr(0, dot)) + ".bin";
  }
  // The data track is padded to whole sectors.
  uint32_t dataSectors = uint32_t((bytes.size() + kSectorSize - 1) / kSectorSize);
  bool raw = options.mode == CueMode::Mode1Raw;
  uint32_t dataSectorSize = raw ? kRawSectorSize : kSectorSize;
  std::vector<uint8_t> bin(uint64_t(dataSectors) * dataSectorSize +
                           uint64_t(options.audioSectors) * kRawSectorSize);
  std::vector<uint8_t> sector(kSectorSize);
  for (uint32_t s = 0; s < dataSectors; ++s) {
    size_t from = size_t(s) * kSectorSize;
    size_t length = std::min<size_t>(kSectorSize, bytes.size() - from);
    std::fill(sector.begin(), sector.end(), 0);
    std::memcpy(sector.data(), bytes.data() + from, length);
    uint8_t* at = bin.data() + uint64_t(s) * dataSectorSize;
    if (raw) {
      MakeRawSector(s, sector.data(), at);
    } else {
      std::memcpy(at, sector.data(), kSectorSize);
    }
  }
  const std::string cue = CueSheetText(binName, dataSectors, options);
  WriteFile(FolderOf(cuePath) + binName, bin.data(), bin.size());
  WriteFile(cuePath, cue.data(), cue.size());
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
