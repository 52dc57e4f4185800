// One call per entry over a folder or a whole tree, each entry named relative to the folder.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class FString;
class FileRef;
class WalkFailures;

// Walks `path` with FindFirst/FindNext. The path and the pattern list are not owned and must
// outlive the scan. A scan made with a null record owns the one it allocates. Destroying a
// scan before its end deletes its cursor. Scans move but are not copied, so no two own one
// cursor. Not shared between threads.
//
// The scan keeps the address of `path`, so a scan of a temporary path value does not compile:
// FScan(FString("/DRUX_D/"), ...) and FScan("/DRUX_D/", ...) would walk freed memory from the
// first Next on. Name the path in a variable that outlives the scan.
class KELVO_API FScan {
 public:
  FScan(const FString& path, FStat* record, int kind, const char* patterns);
  FScan(const FString&& path, FStat* record, int kind, const char* patterns) = delete;
  ~FScan();
  FScan(const FScan&) = delete;
  FScan& operator=(const FScan&) = delete;
  FScan(FScan&& other) noexcept;
  FScan& operator=(FScan&& other) noexcept;

  // The record holding the next entry, or null when there is none (now and later).
  // Between calls the caller must not change the record's attrib or name.
  FStat* Next();

  // True once the walk met a folder it could not read, whole or from some point on: the
  // scanned folder itself, a folder inside it (a partition header, volume table or volume
  // directory that cannot be read, a host folder that cannot be listed), or the rest of a
  // listing that a failed read broke off, such as the partitions after a header past the end
  // of a truncated image. The walk goes on with what it can still read. A host folder that is
  // not there fails the scan; one inside it that was removed during the walk held nothing.
  bool Failed() const;
  // The folders the walk could not read so far, in walk order: each one's path relative to
  // the scanned folder ("" for that folder itself, "B/", "A/KIT 1/") and why, for people to
  // read ("cannot read the volume's directory"). The texts belong to the scan and live as
  // long as it does; null for an index outside 0 .. FailureCount() - 1. A failure whose
  // details found no memory counts for Failed() only.
  int FailureCount() const;
  const char* FailedFolder(int index) const;
  const char* FailureReason(int index) const;

 private:
  void Release();
  void TakeFrom(FScan& other) noexcept;

  FStat* m_stat;
  const FString* m_path;
  FileRef* m_cursor;
  int32_t m_kind;
  const char* m_patterns;
  WalkFailures* m_failures;
  uint32_t m_ownsStat : 1;
  uint32_t m_started : 1;
  uint32_t m_ended : 1;
  uint32_t m_noMemory : 1;  // the scan could not be set up: it lists nothing and has failed
};

}  // namespace Kelvo
