// User-data sectors stored in the sector forms of image files.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/FormatWriters.h"
#include "discbuilder/ImageFiles.h"
#include "discbuilder/ImageWriter.h"

namespace KelvoDisc {

namespace {

constexpr uint32_t kRawSize = 2352;
constexpr uint32_t kMode2Size = 2336;
constexpr uint8_t kForm1Subheader[8] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};  // data, form 1

}  // namespace

uint32_t SectorSizeOf(SectorForm form) {
  switch (form) {
    case SectorForm::Plain:
      return kSectorSize;
    case SectorForm::Mode1Raw:
    case SectorForm::Mode2Form1Raw:
      return kRawSize;
    case SectorForm::Mode2Form1:
      return kMode2Size;
  }
  throw std::invalid_argument("unknown sector form");
}

void LaySector(SectorForm form, uint32_t lba, const uint8_t* data, uint8_t* at) {
  switch (form) {
    case SectorForm::Plain:
      std::memcpy(at, data, kSectorSize);
      break;
    case SectorForm::Mode1Raw:
      MakeRawSector(lba, data, at);
      break;
    case SectorForm::Mode2Form1Raw:
      MakeRawSector(lba, data, at);
      at[15] = 2;
      std::memcpy(at + 16, kForm1Subheader, sizeof kForm1Subheader);
      std::memcpy(at + 24, data, kSectorSize);
      std::memset(at + 24 + kSectorSize, 0, kRawSize - 24 - kSectorSize);
      break;
    case SectorForm::Mode2Form1:
      std::memcpy(at, kForm1Subheader, sizeof kForm1Subheader);
      std::memcpy(at + 8, data, kSectorSize);
      break;
  }
}

std::vector<uint8_t> LaySectors(const std::vector<uint8_t>& bytes, SectorForm form,
                                uint32_t firstLba) {
  const uint32_t size = SectorSizeOf(form);
  const size_t sectors = (bytes.size() + kSectorSize - 1) / kSectorSize;
  std::vector<uint8_t> out(sectors * size);
  std::vector<uint8_t> data(kSectorSize);
  for (size_t s = 0; s < sectors; ++s) {
    const size_t from = s * kSectorSize;
    std::fill(data.begin(), data.end(), 0);
    std::memcpy(data.data(), bytes.data() + from,
                std::min<size_t>(kSectorSize, bytes.size() - from));
    LaySector(form, firstLba + uint32_t(s), data.data(), out.data() + s * size);
  }
  return out;
}

std::vector<ImageFile> RawSectorIsoFiles(uint64_t, const std::string& name, SectorForm form) {
  if (form == SectorForm::Plain) throw std::invalid_argument("a raw-sector ISO needs a raw form");
  return {ImageFile{name, {SectorsPart(form)}}};
}

void WriteRawSectorIso(const std::vector<uint8_t>& bytes, const std::string& path,
                       SectorForm form) {
  WriteImageFiles(RawSectorIsoFiles(bytes.size(), NameOfPath(path), form), bytes,
                  FolderOfPath(path));
}

}  // namespace KelvoDisc
