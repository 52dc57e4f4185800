// Path components of sampler paths, the partition run and the volume search.
#include "sampler/DruxWalk.h"

#include <cstring>

#include "kelvo/DriveType.h"
#include "platform/Text.h"
#include "sampler/DruxName.h"
#include "sampler/DruxRepeats.h"

namespace Kelvo {

namespace {
constexpr size_t kDriveLetterIndex = 5;  // D in DRUX_D
}  // namespace

bool DruxDriveNumber(const FString& path, int* drive) {
  const char* name = path.GetDrive();
  if (name == nullptr || std::strlen(name) <= kDriveLetterIndex) return false;
  const char c = name[kDriveLetterIndex];
  int number = -1;
  if (IsAsciiDigit(c)) {
    number = c - '0';
  } else if (IsAsciiLetter(c)) {
    const char upper = AsciiUpper(c);
    if (upper == 'A' || upper == 'B') return false;
    number = upper - 'A';
  }
  if (number < 0 || number >= kDriveCount) return false;
  *drive = number;
  return true;
}

int DruxPartitionNumber(const FString& path) {
  const char* folder = path.GetDirectory(0);
  if (folder == nullptr || folder[0] == '\0') return kNoPartitionFolder;
  if (!IsAsciiLetter(folder[0])) return kNotAPartition;
  return AsciiUpper(folder[0]) - 'A';
}

bool WalkToPartition(const DruxDisc& disc, int partition, uint8_t* header, int64_t* start,
                     bool* unreadable) {
  if (unreadable != nullptr) *unreadable = false;
  if (partition < 0 || partition >= kDruxMaxPartitions) return false;
  const auto read = [&](int64_t sector) {
    if (disc.ReadSector(sector, header)) return true;
    if (unreadable != nullptr) *unreadable = true;
    return false;
  };
  int64_t sector = 0;
  if (!read(sector)) return false;
  for (int k = 0; k < partition; ++k) {
    const uint16_t size = DruxLayout::LoadU16(header + DruxLayout::kPartSize);
    if (size == 0) return false;
    sector += int64_t(kDruxSectorsPerBlock) * size;
    if (!read(sector)) return false;
  }
  *start = sector;
  return true;
}

int FindVolume(const uint8_t* header, const char* name, int fallbackSlots) {
  const DruxAskedName asked(name);
  return FindVolumeSlot(
      asked, fallbackSlots, [header](int i) { return IsListedVolume(header, i); },
      [header](int i, const char* text) {
        return DruxRawNameEquals(VolumeEntryAt(header, i) + DruxLayout::kVolName, text);
      });
}

bool IsListedVolume(const uint8_t* header, int index) {
  const uint8_t* entry = VolumeEntryAt(header, index);
  return entry[DruxLayout::kVolInUse] != 0 && DruxRawNameLength(entry + DruxLayout::kVolName) != 0;
}

}  // namespace Kelvo
