// Alcohol images: the .mds descriptor (header, one session, lead-in points, track blocks,
// extra blocks, one file-name block naming "*.mdf") and the .mdf of raw sectors.
#include <cstring>
#include <utility>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageFiles.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawSize = 2352;
constexpr uint32_t kHeaderBytes = 0x58;
constexpr uint32_t kSessionBytes = 24;
constexpr uint32_t kTrackBytes = 80;
constexpr uint32_t kExtraBytes = 8;
constexpr uint32_t kFileBlockBytes = 16;
constexpr uint8_t kModeAudio = 0xA9;
constexpr uint8_t kModeForm1 = 0xAC;

void PutLittle(std::vector<uint8_t>* out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) (*out)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

struct Track {
  uint8_t mode;
  uint8_t adrControl;
  uint32_t startLba;
  uint32_t sectors;
  uint32_t pregap;
};

}  // namespace

std::vector<ImageFile> MdsFiles(uint64_t size, const std::string& mdsName,
                                const TrackOptions& options) {
  const uint32_t dataSectors = uint32_t((size + kSectorSize - 1) / kSectorSize);
  std::vector<Track> tracks{{kModeForm1, 0x14, 0, dataSectors, 150}};
  if (options.audioSectors > 0) {
    tracks.push_back(Track{kModeAudio, 0x10, dataSectors, options.audioSectors, 0});
  }
  const uint64_t sectorCount = uint64_t(dataSectors) + options.audioSectors;

  const uint32_t points = 3;  // A0, A1, A2 before the tracks
  const uint32_t blocks = points + uint32_t(tracks.size());
  const uint32_t trackAt = kHeaderBytes + kSessionBytes;
  const uint32_t extraAt = trackAt + blocks * kTrackBytes;
  const uint32_t fileAt = extraAt + uint32_t(tracks.size()) * kExtraBytes;
  const uint32_t nameAt = fileAt + kFileBlockBytes;
  std::vector<uint8_t> mds(nameAt + 6);
  std::memcpy(mds.data(), "MEDIA DESCRIPTOR", 16);
  mds[16] = 1;
  mds[17] = 3;
  PutLittle(&mds, 0x12, 0, 2);  // CD-ROM
  PutLittle(&mds, 0x14, 1, 2);  // one session
  PutLittle(&mds, 0x50, kHeaderBytes, 4);
  const size_t session = kHeaderBytes;
  PutLittle(&mds, session + 0, uint32_t(-150), 4);
  PutLittle(&mds, session + 4, sectorCount, 4);
  PutLittle(&mds, session + 8, 1, 2);
  mds[session + 10] = uint8_t(blocks);
  mds[session + 11] = uint8_t(points);
  PutLittle(&mds, session + 12, 1, 2);
  PutLittle(&mds, session + 14, tracks.size(), 2);
  PutLittle(&mds, session + 20, trackAt, 4);
  for (uint32_t p = 0; p < points; ++p) {
    const size_t at = trackAt + p * kTrackBytes;
    mds[at + 2] = 0x14;
    mds[at + 4] = uint8_t(0xA0 + p);
  }
  for (size_t t = 0; t < tracks.size(); ++t) {
    const Track& track = tracks[t];
    const size_t at = trackAt + (points + t) * kTrackBytes;
    const uint32_t frames = track.startLba + 150;
    mds[at + 0] = track.mode;
    mds[at + 2] = track.adrControl;
    mds[at + 4] = uint8_t(t + 1);
    mds[at + 9] = uint8_t(frames / 4500);
    mds[at + 10] = uint8_t(frames / 75 % 60);
    mds[at + 11] = uint8_t(frames % 75);
    PutLittle(&mds, at + 12, extraAt + t * kExtraBytes, 4);
    PutLittle(&mds, at + 16, kRawSize, 2);
    PutLittle(&mds, at + 36, track.startLba, 4);
    PutLittle(&mds, at + 40, uint64_t(track.startLba) * kRawSize, 8);
    PutLittle(&mds, at + 48, 1, 4);
    PutLittle(&mds, at + 52, fileAt, 4);
    PutLittle(&mds, extraAt + t * kExtraBytes, track.pregap, 4);
    PutLittle(&mds, extraAt + t * kExtraBytes + 4, track.sectors, 4);
  }
  PutLittle(&mds, fileAt, nameAt, 4);
  std::memcpy(mds.data() + nameAt, "*.mdf", 6);
  return {ImageFile{StemOf(mdsName) + ".mdf",
                    {SectorsPart(SectorForm::Mode2Form1Raw),
                     ZerosPart(uint64_t(options.audioSectors) * kRawSize)}},
          ImageFile{mdsName, {BytesPart(std::move(mds))}}};
}

void WriteMds(const std::vector<uint8_t>& bytes, const std::string& mdsPath,
              const TrackOptions& options) {
  WriteImageFiles(MdsFiles(bytes.size(), NameOfPath(mdsPath), options), bytes,
                  FolderOfPath(mdsPath));
}

}  // namespace KelvoDisc
