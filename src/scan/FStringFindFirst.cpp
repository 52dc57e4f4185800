// FString::FindFirst: a sampler cursor for a sampler path, a host cursor for everything else,
// positioned on the first entry that passes the kind filter and the pattern list.
#include "common/EntryText.h"
#include "cursor/FirstMatch.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "sampler/CreateDruxFileRef.h"
#include "scan/HostCursor.h"
#include "scan/OpenCursor.h"

namespace Kelvo {

FileRef* OpenCursor(const FString& path, FStat* record, int kind, const char* patterns,
                    WalkFailures* failures, bool nested) {
  if (record == nullptr) return nullptr;

  const bool sampler = path.IsDruxPath();
  FileRef* cursor = sampler ? CreateDruxFileRef(path, record, FString::m_ignorePartitions != 0,
                                                kind, patterns, failures)
                            : OpenHostCursor(path.GetPath_OS(false, false), record, kind, patterns,
                                             failures, nested);
  if (cursor == nullptr) {
    if (!sampler) ClearEntry(record);
    return nullptr;
  }
  return FirstMatch(cursor, record, failures);
}

FileRef* FString::FindFirst(FStat* record, int kind, const char* patterns, bool) const {
  return OpenCursor(*this, record, kind, patterns, nullptr, false);
}

}  // namespace Kelvo
