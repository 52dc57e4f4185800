// FString::FindFirst: a sampler cursor for a sampler path, a host cursor for everything else,
// positioned on the first entry that passes the kind filter and the pattern list.
#include "common/EntryText.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "sampler/CreateDruxFileRef.h"
#include "scan/HostCursor.h"

namespace Kelvo {

FileRef* FString::FindFirst(FStat* record, int kind, const char* patterns, bool) const {
  if (record == nullptr) return nullptr;

  FileRef* cursor = IsDruxPath()
                        ? CreateDruxFileRef(*this, record, m_ignorePartitions != 0, kind, patterns)
                        : OpenHostCursor(GetWin32Path(false, false), record, kind, patterns);
  if (cursor == nullptr) {
    if (!IsDruxPath()) ClearEntry(record);
    return nullptr;
  }
  if (cursor->Matches(record)) return cursor;
  // A FindNext that finds nothing has destroyed the cursor already.
  if (cursor->FindNext(record)) return cursor;
  ClearEntry(record);
  return nullptr;
}

}  // namespace Kelvo
