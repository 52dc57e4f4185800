// Writes described discs into temporary files for tests.
#include "support/DiscImages.h"

#include "support/TempFolder.h"

namespace KelvoTest {

const DiscForm kAllDiscForms[3] = {DiscForm::Plain, DiscForm::CueRaw, DiscForm::CuePlain};

const char* DiscFormName(DiscForm form) {
  switch (form) {
    case DiscForm::Plain:
      return "plain";
    case DiscForm::CueRaw:
      return "cue MODE1/2352";
    case DiscForm::CuePlain:
      return "cue MODE1/2048";
  }
  return "?";
}

DiscImageFile::DiscImageFile(const std::vector<uint8_t>& bytes, DiscForm form,
                             const KelvoDisc::CueOptions& cue)
    : m_folder(MakeTempFolder("kelvo-disc")) {
  if (m_folder.empty()) return;  // the test has failed already
  if (form == DiscForm::Plain) {
    m_path = m_folder + "/disc.img";
    KelvoDisc::WritePlainImage(bytes, m_path);
    return;
  }
  m_path = m_folder + "/disc.cue";
  KelvoDisc::CueOptions options = cue;
  options.mode =
      form == DiscForm::CueRaw ? KelvoDisc::CueMode::Mode1Raw : KelvoDisc::CueMode::Mode1Plain;
  KelvoDisc::WriteBinCue(bytes, m_path, options);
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
