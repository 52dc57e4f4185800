// The paste: every item of a selection copied or made in a target folder under the callback's
// control, then, after a cut, the sources it moved removed.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "clipboard/PastePlaces.h"
#include "files/CopyUnderReadAhead.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"
#include "sampler/DruxReadAhead.h"

namespace Kelvo {

namespace {

// Whether `path` names an existing folder.
bool IsFolder(const FString& path) {
  FStat status;
  return path.Stat(&status) != nullptr && status.IsDir();
}

// Copies a source file onto its destination, reading it under the read-ahead plan `ahead` (null:
// none). An existing destination is replaced in one step, so that it stays whole until the new
// contents are complete; a read-only one is kept.
bool CopyFile(const PastePlaces& places, bool replace, DruxReadAhead* ahead) {
  FSCopyInfo info;
  info.flags = kCopyReplace;
  return CopyUnderReadAhead(places.source, places.destination, replace ? &info : nullptr, ahead);
}

}  // namespace

int FCutCopyParams::Paste(const FString& target) {
  // For a cut: the file items this paste copied, the only files it may then remove.
  std::unique_ptr<bool[]> copied;
  if (!m_isCopy && m_count > 0) {
    copied.reset(new (std::nothrow) bool[size_t(m_count)]());
    // Without the marks no source could be removed safely: the paste does not begin, and
    // answers as an aborted one does, so the cut selection stays.
    if (!copied) return kAnswerAbort;
  }

  // Off a sampler disc, the medium is read ahead across the coming files in disc order; the
  // copies read under this plan, so that no block is advised twice.
  std::unique_ptr<DruxReadAhead> ahead;
  if (m_source.IsDruxPath()) {
    ahead.reset(new (std::nothrow) DruxReadAhead(m_count, [&](int32_t index, FString* path) {
      PastePlaces sourced;
      if (IsFolderItem(m_items[index]) ||
          !FormPastePlaces(m_items[index], target, m_source, &sourced)) {
        return false;
      }
      *path = sourced.source;
      return true;
    }));
  }

  PastePlaces places;
  for (int32_t i = 0; i < m_count; ++i) {
    const char* item = m_items[i];
    const int decision = Ask(item, kReasonPaste);
    if (decision == kAnswerAbort) return kAnswerAbort;
    if (decision == kAnswerSkip) continue;
    if (!FormPastePlaces(item, target, m_source, &places)) continue;

    if (IsFolderItem(item)) {
      // An empty folder would pass for what the disc holds there.
      if (IsUnread(item)) {
        if (Reported(item) == kAnswerAbort) return kAnswerAbort;
        continue;
      }
      if (places.destination.Exists()) continue;
      if (m_options & kAskFolder) {
        const int answer = Ask(item, kReasonMakeFolder);
        if (answer == kAnswerAbort) return kAnswerAbort;
        if (answer == kAnswerSkip) continue;
      }
      errno = 0;  // a failure that sets no error of its own is told as EIO, never a stale one
      if (!places.destination.Create(true) && Reported(item) == kAnswerAbort) return kAnswerAbort;
      continue;
    }
    // A selection pasted into its own folder: the file is its own destination.
    if (SameFile(places.destination, places.source)) continue;
    const bool exists = places.destination.Exists();
    if (exists && decision == kAnswerKeep) continue;
    if (ahead) ahead->Before(i);
    errno = 0;
    const bool done = CopyFile(places, exists, ahead.get());
    if (copied) copied[i] = done;
    if (!done && Reported(item) == kAnswerAbort) return kAnswerAbort;
  }

  // Unread folders that are no item: the source itself, or a partition a listing broke off at.
  for (int32_t u = 0; u < m_unreadCount; ++u) {
    const char* folder = m_unread[2 * u];
    bool isItem = false;
    for (int32_t i = 0; i < m_count && !isItem; ++i) isItem = std::strcmp(m_items[i], folder) == 0;
    if (!isItem && Reported(folder) == kAnswerAbort) return kAnswerAbort;
  }

  // Backwards, so that a folder's contents go before the folder. A file goes only when this
  // paste copied it; a folder only when it is empty and its destination folder is there.
  for (int32_t i = copied ? m_count - 1 : -1; i >= 0; --i) {
    const char* item = m_items[i];
    if (!FormPastePlaces(item, target, m_source, &places)) continue;
    if (IsFolderItem(item) ? IsFolder(places.destination) : copied[i]) places.source.Delete(false);
  }

  Ask(nullptr, kReasonDone);
  return kAnswerProceed;
}

int FCutCopyParams::Reported(const char* item) {
  // Read at once: the callback may call the host before it asks.
  m_failure = errno != 0 ? errno : EIO;
  return (m_options & kReportFailures) ? Ask(item, kReasonFailed) : kAnswerProceed;
}

bool FCutCopyParams::GetDestination(int index, const FString& target, FString* destination) const {
  if (index < 0 || index >= m_count || destination == nullptr) return false;
  PastePlaces places;
  if (!FormPastePlaces(m_items[index], target, m_source, &places)) return false;
  *destination = places.destination;
  return true;
}

}  // namespace Kelvo
