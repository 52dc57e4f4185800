// The sampler directory cursor: its raw step over partitions, volumes and files, and the steps
// with which the shared enumeration loop drives it.
#include "kelvo/DruxFileRef.h"

#include <new>
#include <string>

#include "common/WalkFailures.h"
#include "cursor/CursorKind.h"
#include "kelvo/FString.h"
#include "sampler/CreateDruxFileRef.h"
#include "sampler/DruxDisc.h"
#include "sampler/DruxListing.h"
#include "sampler/DruxRepeats.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

DruxFileRef::DruxFileRef(char* folder, int kind, const char* patterns)
    : FileRef(folder, kind, patterns),
      m_drive(0),
      m_partIndex(0),
      m_partSector(0),
      m_volIndex(-1),
      m_entryIndex(-1),
      m_flatten(0),
      // A header or a directory block, with room for the numbering of a directory's names.
      m_buffer(new (std::nothrow) uint8_t[kDruxListingBufferSize]),
      m_typeMask(0) {}

DruxFileRef::~DruxFileRef() {
  m_open = false;
  delete[] m_buffer;
}

namespace {

bool SamplerRawStep(FileRef* cursor, FStat* record) {
  return NextDruxEntry(static_cast<DruxFileRef*>(cursor), record);
}

void ParseSamplerFolder(FString& path, const char* folderText) { path.Set(folderText); }

FileRef* OpenSamplerSubfolder(const FString& path, FStat* record, int kind, const char* patterns,
                              WalkFailures* failures) {
  return CreateDruxFileRef(path, record, FString::m_ignorePartitions != 0, kind, patterns,
                           failures);
}

constexpr CursorKind kSamplerCursor{SamplerRawStep, ParseSamplerFolder, OpenSamplerSubfolder, true};

}  // namespace

bool DruxFileRef::FindNext(FStat* record) { return StepEnumeration(record, kSamplerCursor); }

namespace {

enum class NextHeader { kRead, kEndOfRun, kUnreadable };

// Reads the partition header at `*sector` into `buffer` and moves `*sector` past that
// partition; a header of size 0 ends the run.
NextHeader ReadNextHeader(const DruxDisc& disc, int32_t* sector, uint8_t* buffer) {
  if (!disc.ReadSector(*sector, buffer)) return NextHeader::kUnreadable;
  const uint16_t size = DruxLayout::LoadU16(buffer + DruxLayout::kPartSize);
  if (size == 0) return NextHeader::kEndOfRun;
  *sector += kDruxSectorsPerBlock * int32_t(size);
  return NextHeader::kRead;
}

}  // namespace

bool NextDruxEntry(DruxFileRef* cursor, FStat* record) {
  ClearWrittenName(record);
  uint8_t* buffer = cursor->m_buffer;
  if (buffer == nullptr) return false;
  const DruxDisc disc(cursor->m_drive);
  // A header that cannot be read ends the listing, and hides every partition from it on.
  const auto readHeader = [&](int partition) {
    const NextHeader read = ReadNextHeader(disc, &cursor->m_partSector, buffer);
    if (read == NextHeader::kRead) return true;
    if (read == NextHeader::kUnreadable && cursor->m_failures != nullptr) {
      const char folder[] = {char('A' + partition), '/', '\0'};
      cursor->m_failures->Add(cursor->m_folder, folder, WalkFailure::kPartitionHeader);
    }
    return false;
  };

  if (cursor->m_entryIndex != -1) {
    return ReportNextListedFile(record, buffer, &cursor->m_entryIndex, cursor->m_typeMask);
  }

  if (cursor->m_volIndex == -1 && !cursor->m_flatten) {
    // A disc names at most 26 partitions, A to Z.
    if (cursor->m_partIndex + 1 >= kDruxMaxPartitions) return false;
    if (!readHeader(cursor->m_partIndex + 1)) return false;
    ++cursor->m_partIndex;
    ReportPartition(record, cursor->m_partIndex);
    return true;
  }

  for (;;) {
    const int volume = NextListedVolume(buffer, cursor->m_volIndex);
    if (volume >= 0) {
      ReportVolume(record, buffer, volume, cursor->m_partIndex, cursor->m_flatten != 0);
      cursor->m_volIndex = volume;
      return true;
    }
    if (!cursor->m_flatten || cursor->m_partIndex + 1 >= kDruxMaxPartitions) return false;
    ++cursor->m_partIndex;
    if (!readHeader(cursor->m_partIndex)) return false;
    cursor->m_volIndex = -1;
  }
}

void FString::IgnoreDruxPartitions() { m_ignorePartitions = 1; }

void FString::EnableDruxPartitions() { m_ignorePartitions = 0; }

}  // namespace Kelvo
