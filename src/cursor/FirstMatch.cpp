// A new cursor moved on to its first matching entry.
#include "cursor/FirstMatch.h"

#include "common/EntryText.h"

namespace Kelvo {

FileRef* FirstMatch(FileRef* cursor, FStat* record, WalkFailures* failures) {
  // Before the first step: finding the first match may already descend.
  cursor->ReportFailuresTo(failures);
  if (cursor->Matches(record)) return cursor;
  // A FindNext that finds nothing has destroyed the cursor already.
  if (cursor->FindNext(record)) return cursor;
  ClearEntry(record);
  return nullptr;
}

}  // namespace Kelvo
