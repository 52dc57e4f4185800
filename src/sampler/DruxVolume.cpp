// Detection of sampler discs, the disc label and the naming probe of a sampler record.
#include "sampler/DruxVolume.h"

#include <cstdio>
#include <cstring>

#include "kelvo/FSDrux.h"
#include "platform/Text.h"
#include "sampler/DruxDisc.h"

namespace Kelvo {

namespace {

constexpr size_t kTocLastTrack = 3;     // last track number of the READ TOC response
constexpr size_t kTocFirstControl = 5;  // ADR/control byte of the first track
constexpr uint8_t kAlphabetSize = 41;

bool IsDriveNumber(int drive) { return drive >= 0 && drive < kDriveCount; }

// Detection and the label name the drive by its letter code.
DruxDisc LetterDisc(int drive) { return DruxDisc('A' + drive); }

bool HeaderChecksumHolds(const uint8_t* header) {
  uint32_t sum = 0;
  for (int i = 0; i < DruxLayout::kChecksumWords; ++i) {
    sum += DruxLayout::LoadU16(header + 2 * size_t(i));
  }
  return sum == DruxLayout::LoadU32(header + DruxLayout::kPartChecksum);
}

}  // namespace

bool IsDruxDisc(int drive) {
  if (!IsDriveNumber(drive) || !DruxDisc::Available()) return false;
  const DruxDisc disc = LetterDisc(drive);
  uint8_t toc[kTocResponseBytes];
  if (!disc.ReadToc(toc)) return false;
  if (static_cast<int8_t>(toc[kTocLastTrack]) < 1) return false;
  const uint8_t control = toc[kTocFirstControl];
  if (control != 0x14 && control != 0x16) return false;
  uint8_t header[kDruxSectorSize];
  if (!disc.ReadSector(0, header)) return false;
  if (DruxLayout::LoadU16(header + DruxLayout::kPartSize) == 0) return false;
  return HeaderChecksumHolds(header);
}

bool ReadDruxLabel(int drive, char* label) {
  if (!IsDriveNumber(drive) || label == nullptr) return false;
  uint8_t sector[kDruxSectorSize];
  if (!LetterDisc(drive).ReadSector(DruxLayout::kLabelSector, sector)) return false;
  const uint8_t* raw = sector + DruxLayout::kLabelOffset;
  for (int i = 0; i < kDruxNameLength; ++i) {
    if (raw[i] >= kAlphabetSize) return false;
  }
  std::memcpy(label, raw, kDruxNameLength);
  label[kDruxNameLength] = '\0';
  DecodeDruxName(label);
  return true;
}

bool ProbeDruxVolume(int drive, char** shortName, char** longName, DriveType* mediaType) {
  if (mediaType != nullptr) *mediaType = DRIVE_CDROM;
  if (!IsDriveNumber(drive)) return true;
  if (shortName != nullptr) {
    char name[8];
    std::snprintf(name, sizeof name, "DRUX_%c", 'A' + drive);
    *shortName = CopyText(name);
  }
  if (longName != nullptr) {
    char label[kDruxNameLength + 1];
    *longName = ReadDruxLabel(drive, label) ? CopyText(label) : nullptr;
  }
  return true;
}

}  // namespace Kelvo
