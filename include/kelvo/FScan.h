// One call per entry over a folder or a whole tree, each entry named relative to the folder.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class FString;
class FileRef;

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

 private:
  void Release();
  void TakeFrom(FScan& other) noexcept;

  FStat* m_stat;
  const FString* m_path;
  FileRef* m_cursor;
  int32_t m_kind;
  const char* m_patterns;
  uint32_t m_ownsStat : 1;
  uint32_t m_started : 1;
  uint32_t m_ended : 1;
};

}  // namespace Kelvo
