// Choosing and reporting the entries of sampler listings.
#include "sampler/DruxListing.h"

#include <cstring>

#include "common/EntryText.h"
#include "kelvo/FSDrux.h"
#include "sampler/DruxName.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

constexpr uint32_t kFolderAttrib = kAttribFolder | kAttribReadOnly;

bool IsListedProgram(uint8_t type, int32_t typeMask) {
  return (typeMask & kDruxMaskProgram) != 0 && IsProgramType(type);
}

// Folders carry attributes and zero times and size; the caller has written the name.
void MarkFolder(FStat* record) {
  record->attrib = kFolderAttrib;
  record->time_create = FTime2(0);
  record->time_access = FTime2(0);
  record->time_write = FTime2(0);
  record->size = 0;
}

char PartitionLetter(int index) { return static_cast<char>('A' + index); }

// The most a step writes: "A/", a 12-character volume name, its "/" and the NUL.
static_assert(2 + kDruxNameLength + 2 <= kFStatNameSize, "every listed name fits the record");

}  // namespace

int NextListedVolume(const uint8_t* header, int after) {
  for (int i = after + 1; i < kSearchedVolumeSlots; ++i) {
    const uint8_t* entry = VolumeEntryAt(header, i);
    if (entry[DruxLayout::kVolInUse] == 0) continue;
    if (DruxRawNameLength(entry + DruxLayout::kVolName) == 0) continue;
    return i;
  }
  return -1;
}

int NextListedFile(const uint8_t* directory, int after, int32_t typeMask) {
  for (int j = after + 1; j < kDruxDirEntries; ++j) {
    const uint8_t type = DirEntryAt(directory, j)[DruxLayout::kEntType];
    if (type == 0) return -1;
    if (IsListedProgram(type, typeMask)) return j;
    if ((typeMask & kDruxMaskSample) != 0 && IsSampleType(type)) return j;
  }
  return -1;
}

void ReportPartition(FStat* record, int index) {
  record->name[0] = PartitionLetter(index);
  record->name[1] = '/';
  MarkFolder(record);
}

void ReportVolume(FStat* record, const uint8_t* volumeEntry, int partition, bool flattened) {
  char* name = record->name;
  size_t length = 0;
  if (flattened) {
    name[length++] = PartitionLetter(partition);
    name[length++] = '/';
  }
  DecodeDruxNameWithTail(volumeEntry + DruxLayout::kVolName, "/", 1, name + length);
  MarkFolder(record);
}

void ReportFile(FStat* record, const uint8_t* dirEntry, int32_t typeMask) {
  const char* tail = IsListedProgram(dirEntry[DruxLayout::kEntType], typeMask) ? ".P" : ".S";
  DecodeDruxNameWithTail(dirEntry + DruxLayout::kEntName, tail, 2, record->name);
}

bool ReportNextListedFile(FStat* record, const uint8_t* directory, int32_t* entry,
                          int32_t typeMask) {
  const int next = NextListedFile(directory, *entry, typeMask);
  if (next < 0) return false;
  ReportFile(record, DirEntryAt(directory, next), typeMask);
  *entry = next;
  return true;
}

void ClearName(FStat* record) { std::memset(record->name, 0, sizeof record->name); }

}  // namespace Kelvo
