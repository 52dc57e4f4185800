// Starting a listing on a sampler disc: the root (partitions, or every volume while partitions
// are ignored), a partition's volumes, or a volume's samples and programs.
#include "sampler/CreateDruxFileRef.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "kelvo/DruxFile.h"
#include "kelvo/DruxFileRef.h"
#include "sampler/DruxDisc.h"
#include "sampler/DruxListing.h"
#include "sampler/DruxRepeats.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

int32_t TypeMaskOf(const char* patterns) {
  DruxTypeFilter filter;
  filter.Parse(patterns);
  return (filter.program ? kDruxMaskProgram : 0) | (filter.sample ? kDruxMaskSample : 0) |
         (filter.kindE ? kDruxMaskKindE : 0) | (filter.kindD ? kDruxMaskKindD : 0);
}

int32_t SectorAfter(int64_t start, const uint8_t* header) {
  return static_cast<int32_t>(start + int64_t(kDruxSectorsPerBlock) *
                                          DruxLayout::LoadU16(header + DruxLayout::kPartSize));
}

}  // namespace

// The listing's first entry, per level. Each answers false when there is none.
struct DruxListingStart {
  // A root listing stands on partition A, with partition B's header next.
  static void StartAtPartitionA(DruxFileRef* cursor, bool flatten) {
    cursor->m_partIndex = 0;
    cursor->m_partSector = SectorAfter(0, cursor->m_buffer);
    cursor->m_volIndex = -1;
    cursor->m_entryIndex = -1;
    cursor->m_flatten = flatten ? 1 : 0;
    cursor->m_typeMask = 0;
  }

  static bool Root(DruxFileRef* cursor, FStat* record) {
    StartAtPartitionA(cursor, false);
    ReportPartition(record, 0);
    return true;
  }

  static bool FlattenedRoot(DruxFileRef* cursor, FStat* record) {
    StartAtPartitionA(cursor, true);
    // The volume listing's own step finds the first volume, crossing partitions as needed.
    return NextDruxEntry(cursor, record);
  }

  static bool Partition(DruxFileRef* cursor, FStat* record, int64_t start) {
    const int volume = NextListedVolume(cursor->m_buffer, -1);
    if (volume < 0) return false;
    ReportVolume(record, cursor->m_buffer, volume, cursor->m_partIndex, false);
    cursor->m_partSector = static_cast<int32_t>(start);
    cursor->m_volIndex = volume;
    cursor->m_entryIndex = -1;
    cursor->m_flatten = 0;
    return true;
  }

  // `*unreadable` is set when the volume's directory cannot be read.
  static bool Volume(DruxFileRef* cursor, FStat* record, int64_t start, const char* volumeName,
                     int32_t typeMask, bool* unreadable) {
    const int volume = FindVolume(cursor->m_buffer, volumeName, 0);
    // A pattern list that selects no file type lists nothing in a volume.
    if (volume < 0 || (typeMask & (kDruxMaskProgram | kDruxMaskSample)) == 0) return false;
    cursor->m_partSector = static_cast<int32_t>(start);
    cursor->m_volIndex = volume;
    cursor->m_flatten = 0;
    cursor->m_typeMask = typeMask;
    record->attrib = 0;
    const uint16_t directoryBlock =
        DruxLayout::LoadU16(VolumeEntryAt(cursor->m_buffer, volume) + DruxLayout::kVolDirBlock);
    if (!DruxDisc(cursor->m_drive)
             .ReadBytes(DruxDisc::BlockByte(start, directoryBlock), kDruxBlockSize,
                        cursor->m_buffer)) {
      *unreadable = true;
      return false;
    }
    NumberListedFiles(cursor->m_buffer);
    cursor->m_entryIndex = -1;
    return ReportNextListedFile(record, cursor->m_buffer, &cursor->m_entryIndex, typeMask);
  }
};

FileRef* CreateDruxFileRef(const FString& path, FStat* record, bool ignorePartitions, int kind,
                           const char* patterns, WalkFailures* failures) {
  if (record == nullptr) return nullptr;
  ClearName(record);
  int drive = 0;
  if (!DruxDriveNumber(path, &drive)) return nullptr;
  const int32_t typeMask = TypeMaskOf(patterns);
  const int partition = DruxPartitionNumber(path);
  if (partition == kNotAPartition) return nullptr;

  char* folder = path.GetPath(false, false);
  const auto fail = [&](WalkFailure why) -> FileRef* {
    if (failures != nullptr) failures->Add(folder, nullptr, why);
    ClearName(record);
    return nullptr;
  };
  if (folder == nullptr) return fail(WalkFailure::kNoMemory);
  std::unique_ptr<DruxFileRef> cursor(new (std::nothrow) DruxFileRef(folder, kind, patterns));
  if (!cursor) {
    fail(WalkFailure::kNoMemory);
    std::free(folder);
    return nullptr;
  }
  if (cursor->m_buffer == nullptr) return fail(WalkFailure::kNoMemory);
  cursor->m_drive = drive;
  // The first step of a flattened root reads further headers and notes those it cannot read.
  cursor->m_failures = failures;
  const DruxDisc disc(drive);
  if (!disc.ReadSector(0, cursor->m_buffer)) return fail(WalkFailure::kPartitionHeader);

  bool found = false;
  if (partition == kNoPartitionFolder) {
    found = ignorePartitions ? DruxListingStart::FlattenedRoot(cursor.get(), record)
                             : DruxListingStart::Root(cursor.get(), record);
  } else {
    int64_t start = 0;
    bool unreadable = false;
    if (!WalkToPartition(disc, partition, cursor->m_buffer, &start, &unreadable)) {
      return unreadable ? fail(WalkFailure::kPartitionHeader) : nullptr;
    }
    cursor->m_partIndex = partition;
    const char* volumeName = path.GetDirectory(1);
    if (volumeName == nullptr || volumeName[0] == '\0') {
      found = DruxListingStart::Partition(cursor.get(), record, start);
    } else {
      found =
          DruxListingStart::Volume(cursor.get(), record, start, volumeName, typeMask, &unreadable);
      if (unreadable) return fail(WalkFailure::kVolumeDirectory);
    }
  }
  if (!found) {
    ClearName(record);
    return nullptr;
  }
  return cursor.release();
}

}  // namespace Kelvo
