// Choosing and reporting the entries of sampler listings.
#include "sampler/DruxListing.h"

#include <cstring>

#include "common/EntryText.h"
#include "kelvo/FSDrux.h"
#include "sampler/DruxName.h"
#include "sampler/DruxRepeats.h"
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

// The most a step writes: "A/", a 12-character name, its "~N", "/" or ".S" and the NUL.
static_assert(2 + kDruxNameLength + kDruxRepeatTailLength + 2 + 1 <= kFStatNameSize,
              "every listed name fits the record");

// Writes the name at `raw` with its "~N" and `tail` at `out`.
void WriteListedName(const uint8_t* raw, int ordinal, const char* tail, size_t tailLength,
                     char* out) {
  if (ordinal == 1) {
    DecodeDruxNameWithTail(raw, tail, tailLength, out);
    return;
  }
  char fullTail[kDruxRepeatTailLength + 2 + 1];
  const size_t length = RepeatTail(ordinal, tail, tailLength, fullTail);
  DecodeDruxNameWithTail(raw, fullTail, length, out);
}

}  // namespace

int NextListedVolume(const uint8_t* header, int after) {
  for (int i = after + 1; i < kSearchedVolumeSlots; ++i) {
    if (IsListedVolume(header, i)) return i;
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

void ReportVolume(FStat* record, const uint8_t* header, int slot, int partition, bool flattened) {
  char* name = record->name;
  size_t length = 0;
  if (flattened) {
    name[length++] = PartitionLetter(partition);
    name[length++] = '/';
  }
  WriteListedName(VolumeEntryAt(header, slot) + DruxLayout::kVolName,
                  ListedVolumeOrdinal(header, slot), "/", 1, name + length);
  MarkFolder(record);
}

void ReportFile(FStat* record, const uint8_t* directory, int entry, int32_t typeMask) {
  const uint8_t* dirEntry = DirEntryAt(directory, entry);
  const char* tail = IsListedProgram(dirEntry[DruxLayout::kEntType], typeMask) ? ".P" : ".S";
  WriteListedName(dirEntry + DruxLayout::kEntName, ListedFileOrdinal(directory, entry), tail, 2,
                  record->name);
}

bool ReportNextListedFile(FStat* record, const uint8_t* directory, int32_t* entry,
                          int32_t typeMask) {
  const int next = NextListedFile(directory, *entry, typeMask);
  if (next < 0) return false;
  ReportFile(record, directory, next, typeMask);
  *entry = next;
  return true;
}

void ClearName(FStat* record) { std::memset(record->name, 0, sizeof record->name); }

}  // namespace Kelvo
