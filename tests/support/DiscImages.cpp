// Writes described discs into temporary files for tests.
#include "support/DiscImages.h"

#include "support/TempFolder.h"

namespace KelvoTest {

const DiscForm kAllDiscForms[11] = {DiscForm::Plain,   DiscForm::CueRaw, DiscForm::CuePlain,
                                    DiscForm::NrgV1,   DiscForm::NrgV2,  DiscForm::CloneCd,
                                    DiscForm::Mds,     DiscForm::Cdrdao, DiscForm::CdrdaoRaw,
                                    DiscForm::Iso2352, DiscForm::Iso2336};

const char* DiscFormName(DiscForm form) {
  switch (form) {
    case DiscForm::Plain:
      return "plain";
    case DiscForm::CueRaw:
      return "cue MODE1/2352";
    case DiscForm::CuePlain:
      return "cue MODE1/2048";
    case DiscForm::NrgV1:
      return "nrg version 1";
    case DiscForm::NrgV2:
      return "nrg version 2";
    case DiscForm::CloneCd:
      return "ccd";
    case DiscForm::Mds:
      return "mds";
    case DiscForm::Cdrdao:
      return "toc MODE1";
    case DiscForm::CdrdaoRaw:
      return "toc MODE1_RAW";
    case DiscForm::Iso2352:
      return "iso 2352";
    case DiscForm::Iso2336:
      return "iso 2336";
  }
  return "?";
}

bool StoresRawSectors(DiscForm form) {
  switch (form) {
    case DiscForm::Plain:
    case DiscForm::CuePlain:
    case DiscForm::NrgV1:
    case DiscForm::Cdrdao:
      return false;
    default:
      return true;
  }
}

DiscImageFile::DiscImageFile(const std::vector<uint8_t>& bytes, DiscForm form,
                             const KelvoDisc::CueOptions& cue)
    : m_folder(MakeTempFolder("kelvo-disc")) {
  if (m_folder.empty()) return;  // the test has failed already
  KelvoDisc::TrackOptions tracks;
  tracks.audioSectors = cue.audioSectors;
  switch (form) {
    case DiscForm::Plain:
      m_path = m_folder + "/disc.img";
      KelvoDisc::WritePlainImage(bytes, m_path);
      return;
    case DiscForm::CueRaw:
    case DiscForm::CuePlain: {
      m_path = m_folder + "/disc.cue";
      KelvoDisc::CueOptions options = cue;
      options.mode =
          form == DiscForm::CueRaw ? KelvoDisc::CueMode::Mode1Raw : KelvoDisc::CueMode::Mode1Plain;
      KelvoDisc::WriteBinCue(bytes, m_path, options);
      return;
    }
    case DiscForm::NrgV1:
    case DiscForm::NrgV2:
      m_path = m_folder + "/disc.nrg";
      KelvoDisc::WriteNrg(
          bytes, m_path,
          form == DiscForm::NrgV1 ? KelvoDisc::NrgVersion::V1 : KelvoDisc::NrgVersion::V2, tracks);
      return;
    case DiscForm::CloneCd:
      m_path = m_folder + "/disc.ccd";
      KelvoDisc::WriteCloneCd(bytes, m_path, tracks);
      return;
    case DiscForm::Mds:
      m_path = m_folder + "/disc.mds";
      KelvoDisc::WriteMds(bytes, m_path, tracks);
      return;
    case DiscForm::Cdrdao:
    case DiscForm::CdrdaoRaw:
      m_path = m_folder + "/disc.toc";
      KelvoDisc::WriteCdrdaoToc(bytes, m_path, form == DiscForm::CdrdaoRaw, tracks);
      return;
    case DiscForm::Iso2352:
    case DiscForm::Iso2336:
      m_path = m_folder + "/disc.iso";
      KelvoDisc::WriteRawSectorIso(bytes, m_path,
                                   form == DiscForm::Iso2352 ? KelvoDisc::SectorForm::Mode1Raw
                                                             : KelvoDisc::SectorForm::Mode2Form1);
      return;
  }
}

DiscImageFile::~DiscImageFile() { RemoveTree(m_folder); }

std::unique_ptr<DiscImageFile> WriteDisc(const KelvoDisc::Disc& disc, DiscForm form) {
  return std::make_unique<DiscImageFile>(KelvoDisc::Build(disc).bytes, form);
}

KelvoDisc::Disc OneVolumeDisc(const char* volume, std::vector<KelvoDisc::File> files) {
  KelvoDisc::Volume vol;
  vol.name = volume;
  vol.files = std::move(files);
  KelvoDisc::Partition partition;
  partition.volumes.push_back(std::move(vol));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(std::move(partition));
  return disc;
}

KelvoDisc::Disc TwoPartitionDisc() {
  KelvoDisc::Disc disc;
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("KIT 1", {KelvoDisc::File("KICK", 'S', {1, 2})}, 0));
  a.volumes.push_back(KelvoDisc::Volume("KIT 2", {KelvoDisc::File("HAT", 'S', {3})}, 1));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("PIANO", {KelvoDisc::File("C3", 'S', {4})}, 0));
  disc.partitions = {a, b};
  return disc;
}

KelvoDisc::Disc RescueDisc() {
  KelvoDisc::Partition a;
  a.sizeBlocks = 200;
  a.volumes.push_back(KelvoDisc::Volume("DRUMS",
                                        {KelvoDisc::File("KICK", 'S', PatternBytes(30000, 1)),
                                         KelvoDisc::File("SNARE", 'S', PatternBytes(16484, 2)),
                                         KelvoDisc::File("KIT", 'P', PatternBytes(640, 3))},
                                        0));
  a.volumes.push_back(
      KelvoDisc::Volume("LONG", {KelvoDisc::File("PAD", 'S', PatternBytes(150 * 8192, 4))}, 1));
  KelvoDisc::Partition b;
  b.sizeBlocks = 40;
  b.volumes.push_back(
      KelvoDisc::Volume("PIANO", {KelvoDisc::File("C3", 'S', PatternBytes(20000, 5))}, 0));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  disc.label = KelvoDisc::Name("RESCUE");
  return disc;
}

uint64_t PartitionStartByte(const KelvoDisc::Disc& disc, int partition) {
  return uint64_t(KelvoDisc::Build(disc).partitionStarts.at(size_t(partition))) * 2048;
}

std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;  // a small LCG: cheap and reproducible
    bytes[i] = uint8_t(state >> 24);
  }
  return bytes;
}

}  // namespace KelvoTest
