// A cut or copy selection: entries taken from one folder, kept for a later paste into another
// folder, and the callback protocol that steers both the gathering and the paste.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kelvo/Export.h"
#include "kelvo/FString.h"

namespace Kelvo {

// Made by FString::Cut and FString::Copy and owned by that path value, or made and filled by a
// caller of its own (AppendFile, then Paste). Each selection owns copies of its item texts and
// of its source folder; copies of a selection share nothing with it. Not shared between
// threads; the callback runs on the calling thread.
class KELVO_API FCutCopyParams {
 public:
  // Why the callback is called (its third argument).
  enum Reason : int {
    kReasonAppend = 4,       // an entry is about to join the selection (Cut, Copy)
    kReasonPaste = 8,        // an item is about to be pasted
    kReasonMakeFolder = 16,  // a missing destination folder is about to be made (kAskFolder)
    kReasonDone = 32,        // the paste went through every item; the text is null
    kReasonFailed = 64,      // an item's file could not be copied or its folder made
                             // (kReportFailures)
  };
  // What the callback answers.
  enum Answer : int {
    kAnswerProceed = 0,  // add the entry / paste the item, replacing an existing file
    kAnswerKeep = 1,     // paste the item but leave an existing destination untouched
    kAnswerSkip = 4,     // leave this entry or item out and go on
    kAnswerAbort = 8,    // stop the walk or the paste at once
  };
  // Option bit: ask (kReasonMakeFolder) before a paste makes a destination folder.
  static constexpr uint32_t kAskFolder = 0x8;
  // Option bit: tell the callback (kReasonFailed) of every item whose file copy or folder
  // failed, right after the failure; GetFailure() then says why. kAnswerAbort stops the paste
  // there as at any other reason; every other answer goes on with the next item.
  static constexpr uint32_t kReportFailures = 0x10;

  // A copy selection of `source` without items; `source` is copied without its own selection.
  FCutCopyParams(FCutCopyCallback callback, unsigned long userData, const FString& source);
  FCutCopyParams(const FCutCopyParams& other);
  FCutCopyParams& operator=(const FCutCopyParams& other);
  ~FCutCopyParams() { ReleaseItems(); }

  // Asks the callback (kReasonAppend) and, on 0, adds a copy of `name`, a path relative to the
  // source folder ("kick.wav", "Kits/", "Kits/snare.wav"; a folder ends with "/"). Answers 0
  // when added, otherwise the callback's answer (the entry is then not added).
  int AppendFile(const char* name);

  // Pastes every item into the folder `target`, asking the callback before each one, and after
  // a cut removes the sources it moved. Answers kAnswerAbort when the callback aborted (or, with
  // nothing done, when a cut's bookkeeping cannot be allocated), 0 otherwise: failed items do
  // not stop the paste.
  //   - A file that exists at the destination is replaced in one step: the old file stays
  //     whole until the new one is complete, and a read-only one is kept.
  //   - An item that would land outside `target` or on it (a name such as "..", "." or one
  //     holding "\"), or inside the very folder it comes from, is left out.
  //   - A cut removes a file only after this paste copied it, and a folder only when it is
  //     empty and its destination folder exists.
  int Paste(const FString& target);
  // Where item `index` lands when pasted into `target`, into `destination`. False, leaving
  // `destination` unspecified, for an index outside 0 .. GetCount() - 1 and for an item that
  // Paste leaves out. Nothing on disc is looked at.
  bool GetDestination(int index, const FString& target, FString* destination) const;

  const FString& GetSource() const { return m_source; }
  unsigned long GetUserData() const { return m_userData; }
  FCutCopyCallback GetCallback() const { return m_callback; }
  void SetCallback(FCutCopyCallback callback, unsigned long userData) {
    m_callback = callback;
    m_userData = userData;
  }
  int GetCount() const { return m_count; }
  int GetCapacity() const { return m_capacity; }
  // Item `index`; null outside 0 .. GetCount() - 1. The text belongs to the selection.
  const char* GetItem(int index) const;
  // The option bits (kAskFolder, kReportFailures); 0 when the selection is made.
  uint32_t GetOptions() const { return m_options; }
  void SetOptions(uint32_t options) { m_options = options; }
  bool IsCopy() const { return m_isCopy; }
  // The host's error (an errno value: ENOSPC, EROFS, EACCES for a read-only file, EIO for a
  // damaged source, ...) of the item told to the callback as failed (kReasonFailed); 0 before
  // any failure.
  int GetFailure() const { return m_failure; }

  // The folders the gathering walk (Cut, Copy) could not read, whole or from some point on,
  // in walk order: each one's path relative to the source ("" for the source itself, "B/",
  // "A/KIT 1/") and why, for people to read. What they hold is missing from the selection. A
  // paste makes no empty folder for such an item: it tells of each one as a failed item
  // (kReasonFailed, with kReportFailures), at its place or, for a folder that is no item, after
  // the last item. Null outside 0 .. GetUnreadCount() - 1; the texts belong to the selection.
  int GetUnreadCount() const { return m_unreadCount; }
  const char* GetUnreadFolder(int index) const;
  const char* GetUnreadReason(int index) const;
  // Notes such a folder (copies of both texts); false when no memory is left for them.
  bool AddUnread(const char* folder, const char* reason);

 private:
  friend class FString;  // Cut marks its selection as a cut

  // Inline, so that a path value releases its selection without calling into the folder that
  // sits above the paths.
  void ReleaseItems() {
    for (int32_t i = 0; i < m_count; ++i) std::free(m_items[i]);
    std::free(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    for (int32_t i = 0; i < 2 * m_unreadCount; ++i) std::free(m_unread[i]);
    std::free(m_unread);
    m_unread = nullptr;
    m_unreadCount = 0;
  }
  // Whether `item` is a folder the gathering could not read.
  bool IsUnread(const char* item) const;
  // The callback's answer for `item` and `reason`; kAnswerProceed without a callback.
  int Ask(const char* item, int reason) const;
  // A failed item told to the callback when kReportFailures asks for it, with errno kept as
  // its failure; kAnswerProceed otherwise.
  int Reported(const char* item);

  FString m_source;
  unsigned long m_userData;
  FCutCopyCallback m_callback;
  char** m_items = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  uint32_t m_options = 0;
  bool m_isCopy = true;
  char** m_unread = nullptr;  // folder and reason of each unread folder, in turn
  int32_t m_unreadCount = 0;
  int m_failure = 0;
};

}  // namespace Kelvo
