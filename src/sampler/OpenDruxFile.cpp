// Opening a sampler file by its path: partition header, volume table, volume directory.
#include "sampler/OpenDruxFile.h"

#include <memory>
#include <new>
#include <utility>

#include "kelvo/DruxFile.h"
#include "sampler/DruxAdvice.h"
#include "sampler/DruxFileAccess.h"
#include "sampler/DruxName.h"
#include "sampler/DruxReadAhead.h"
#include "sampler/DruxRepeats.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

bool PassesFilter(const DruxTypeFilter& filter, uint8_t type) {
  if (filter.sample && !IsSampleType(type)) return false;
  if (filter.program && !IsProgramType(type)) return false;
  return true;
}

// The directory entry of the named file, or -1. With an extension that picks samples or
// programs, the name reaches the entry that listings show under it (NAME~N the N-th of that
// type and name), which must then be one that opens: a same-named entry after it has a name of
// its own. Otherwise the first entry of that name that opens.
int FindFile(const uint8_t* directory, const char* name, const DruxTypeFilter& filter) {
  using namespace DruxLayout;
  const DruxAskedName asked(name);
  const auto nameIs = [directory](int j, const char* text) {
    return DruxRawNameEquals(DirEntryAt(directory, j) + kEntName, text);
  };
  int end = 0;  // a type byte of 0 ends the directory
  while (end < kDruxDirEntries && DirEntryAt(directory, end)[kEntType] != 0) ++end;
  if (filter.sample != filter.program) {
    const int j = FindHolder(
        asked, end,
        [directory, &filter](int i) {
          return PassesFilter(filter, DirEntryAt(directory, i)[kEntType]);
        },
        nameIs);
    return j >= 0 && IsOpenableEntry(DirEntryAt(directory, j)) ? j : -1;
  }
  if (asked.Ordinal() != 1) return -1;
  return FindHolder(
      asked, end,
      [directory, &filter](int i) {
        const uint8_t* entry = DirEntryAt(directory, i);
        return IsOpenableEntry(entry) && PassesFilter(filter, entry[kEntType]);
      },
      nameIs);
}

}  // namespace

bool FindDruxFile(const FString& path, DruxFilePlace* place) {
  int drive = 0;
  if (!DruxDriveNumber(path, &drive)) return false;
  const int partition = DruxPartitionNumber(path);
  const char* volumeName = path.GetDirectory(1);
  const char* fileName = path.GetFile();
  if (partition < 0 || volumeName == nullptr || volumeName[0] == '\0' || fileName == nullptr ||
      fileName[0] == '\0') {
    return false;
  }
  DruxTypeFilter filter;
  filter.Parse(path.GetExtension());

  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kDruxBlockSize]);
  if (!buffer) return false;
  const DruxDisc disc(drive);
  // Every open asks: an image rewritten since its directories were read is a disc gone.
  if (!disc.StillTheSame()) return false;
  int64_t start = 0;
  if (!WalkToPartition(disc, partition, buffer.get(), &start)) return false;
  const uint16_t partBlocks = DruxLayout::LoadU16(buffer.get() + DruxLayout::kPartSize);
  const int volume = FindVolume(buffer.get(), volumeName, kSearchedVolumeSlots);
  if (volume < 0) return false;
  const uint16_t directoryBlock =
      DruxLayout::LoadU16(VolumeEntryAt(buffer.get(), volume) + DruxLayout::kVolDirBlock);
  if (!disc.ReadBytes(DruxDisc::BlockByte(start, directoryBlock), kDruxBlockSize, buffer.get())) {
    return false;
  }
  const int entry = FindFile(buffer.get(), fileName, filter);
  if (entry < 0) return false;

  const uint8_t* found = DirEntryAt(buffer.get(), entry);
  place->drive = drive;
  place->partStart = static_cast<int32_t>(start);
  place->partBlocks = partBlocks;
  place->firstBlock = DruxLayout::LoadU16(found + DruxLayout::kEntFirstBlock);
  place->size = static_cast<int32_t>(DruxLayout::LoadU24(found + DruxLayout::kEntSize));
  return true;
}

DruxFile* OpenDruxFile(const FString& path, DruxReadAhead* ahead) {
  DruxFilePlace place;
  if (!FindDruxFile(path, &place)) return nullptr;
  std::unique_ptr<DruxBlockMap> map = DruxBlockMap::Make(place);
  // Advice is only advice: without the memory for the map, the first read makes it.
  if (map) {
    AdviseBlocks(place, *map, ahead ? ahead->AdvisedBlocks(place.drive, place.partStart) : nullptr);
  }
  return DruxFileAccess::Make(place, std::move(map),
                              ahead ? ahead->StoreFor(place.drive) : nullptr);
}

File* OpenDruxFile(const FString& path) { return OpenDruxFile(path, nullptr); }

}  // namespace Kelvo
