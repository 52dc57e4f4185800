// FSCopyInfo: what the caller of FString::Copy2 hands it, the overwrite rules and the callback
// asked before each entry of a folder copy (and, when asked for, told of each entry that failed).
//
// A Copy2 that answers false leaves the host's error in errno (ENOSPC, EROFS, EACCES for a
// read-only destination, EIO for a damaged source, ...), for the caller to tell why.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"

namespace Kelvo {

class FString;

// Overwrite rules of a host file copy.
enum : uint32_t {
  kCopyReplace = 0x1,          // replace an existing destination file
  kCopyReplaceReadOnly = 0x2,  // replace it also when it is read-only
  // Call the callback once more after each entry of a folder copy that failed, with `failure`
  // holding the host's error (an errno value): kCopyStop then ends the copy, anything else goes
  // on. Without it a failed entry is told only through Copy2's answer.
  kCopyReportFailures = 0x4,
  // Call the callback during each file copy too, after every piece of it, with `itemDone`
  // holding the file's bytes written so far: kCopyStop then abandons that file (nothing of it
  // is left, and the copy fails with ECANCELED), anything else goes on. Also for a Copy2 of one
  // file, where the callback is called for nothing else.
  kCopyReportProgress = 0x8,
};

// Decisions a copy callback answers.
enum : int32_t {
  kCopyEntry = 0,  // copy this entry
  kCopyStop = -2,  // stop the whole folder copy at once (any other value skips the entry)
};

// A plain record filled by the caller; copying it copies every field. The library reads
// `callback` and `flags`, sets `itemSize`, `isFolder`, `failure` and `itemDone` before each
// callback call, and never touches `userData`.
struct KELVO_API FSCopyInfo {
  // Called before each entry of a folder copy with this record and the entry's source and
  // destination paths, which live only for the call.
  using Callback = int32_t (*)(FSCopyInfo* info, const FString* source, const FString* destination);

  uint32_t userData = 0;
  Callback callback = nullptr;
  int64_t itemSize = 0;  // the entry's size (0 for a folder)
  int32_t isFolder = 0;  // 1 for a folder entry, 0 for a file
  uint32_t flags = 0;    // kCopyReplace, kCopyReplaceReadOnly, kCopyReport...
  // 0 when the callback is asked before an entry; the errno of the failure when it is told
  // that the entry failed (kCopyReportFailures).
  int32_t failure = 0;
  // 0 when the callback is asked before an entry; the bytes written so far when it is told of
  // a file copy's progress (kCopyReportProgress).
  int64_t itemDone = 0;
};

}  // namespace Kelvo
