// Nero images: the track sectors, then the chunk chain (DAOI or DAOX, SINF, MTYP, END!) and
// the footer, big-endian throughout.
#include <utility>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageFiles.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawSize = 2352;
constexpr uint32_t kPregapSectors = 150;
constexpr uint8_t kModeData2048 = 0x00;
constexpr uint8_t kModeDataRaw = 0x05;
constexpr uint8_t kModeAudio = 0x07;

void PutBig(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(uint8_t(value >> (8 * i)));
}

void PutText(std::vector<uint8_t>* out, const char* text) {
  for (const char* c = text; *c; ++c) out->push_back(uint8_t(*c));
}

struct Track {
  uint32_t sectorSize;
  uint8_t mode;
  uint64_t index0, index1, end;
};

}  // namespace

std::vector<ImageFile> NrgFiles(uint64_t size, const std::string& name, NrgVersion version,
                                const TrackOptions& options) {
  const bool v2 = version == NrgVersion::V2;
  const SectorForm form = v2 ? SectorForm::Mode1Raw : SectorForm::Plain;
  std::vector<Track> tracks;
  // Version 2 stores the first track's pregap before LBA 0, as disc-at-once images do.
  const uint32_t pregap = v2 ? kPregapSectors * kRawSize : 0;
  const uint64_t dataEnd = pregap + (size + kSectorSize - 1) / kSectorSize * SectorSizeOf(form);
  tracks.push_back(
      Track{v2 ? kRawSize : kSectorSize, v2 ? kModeDataRaw : kModeData2048, 0, pregap, dataEnd});
  const uint64_t audioBytes = uint64_t(options.audioSectors) * kRawSize;
  if (options.audioSectors > 0) {
    tracks.push_back(Track{kRawSize, kModeAudio, dataEnd, dataEnd, dataEnd + audioBytes});
  }

  const uint64_t chain = dataEnd + audioBytes;
  std::vector<uint8_t> image;  // the chunk chain and the footer, after the tracks
  const int width = v2 ? 8 : 4;
  std::vector<uint8_t> dao;
  const uint32_t daoSize = uint32_t(22 + tracks.size() * (18 + 3 * width));
  PutBig(&dao, daoSize, 4);
  dao.resize(dao.size() + 14 + 2);  // catalog number, TOC type
  dao.push_back(1);
  dao.push_back(uint8_t(tracks.size()));
  for (const Track& track : tracks) {
    dao.resize(dao.size() + 12);  // ISRC
    PutBig(&dao, track.sectorSize, 2);
    dao.push_back(track.mode);
    dao.push_back(0);
    dao.push_back(0);
    dao.push_back(1);
    PutBig(&dao, track.index0, width);
    PutBig(&dao, track.index1, width);
    PutBig(&dao, track.end, width);
  }
  PutText(&image, v2 ? "DAOX" : "DAOI");
  PutBig(&image, dao.size(), 4);
  image.insert(image.end(), dao.begin(), dao.end());
  PutText(&image, "SINF");
  PutBig(&image, 4, 4);
  PutBig(&image, tracks.size(), 4);
  PutText(&image, "MTYP");
  PutBig(&image, 4, 4);
  PutBig(&image, 1, 4);
  PutText(&image, "END!");
  PutBig(&image, 0, 4);
  PutText(&image, v2 ? "NER5" : "NERO");
  PutBig(&image, chain, width);
  return {ImageFile{
      name,
      {ZerosPart(pregap), SectorsPart(form), ZerosPart(audioBytes), BytesPart(std::move(image))}}};
}

void WriteNrg(const std::vector<uint8_t>& bytes, const std::string& path, NrgVersion version,
              const TrackOptions& options) {
  WriteImageFiles(NrgFiles(bytes.size(), NameOfPath(path), version, options), bytes,
                  FolderOfPath(path));
}

}  // namespace KelvoDisc
