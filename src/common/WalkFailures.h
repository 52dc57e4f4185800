// The folders a walk could not read, in walk order, each named relative to the walked folder
// with the reason: the cursors note them as they meet them, the scan hands them on.
#pragma once

#include <cstdint>

namespace Kelvo {

enum class WalkFailure {
  kPartitionHeader,  // a partition header (and the volume table in it) could not be read
  kVolumeDirectory,  // a volume's directory block could not be read
  kHostListing,      // a host folder could not be listed (with the host's error)
  kNoMemory,         // no memory was left to list it
  kUnwalkable,       // its name or path cannot be followed by the walk
  kPathTooLong,      // it holds an entry whose relative path does not fit the walk's record
};

// Never throws; without memory for the details the walk still counts as failed.
class WalkFailures {
 public:
  WalkFailures() = default;
  ~WalkFailures();
  WalkFailures(const WalkFailures&) = delete;
  WalkFailures& operator=(const WalkFailures&) = delete;

  // The walked folder as its cursors hold it (malloc'd, taken over; null when it could not be
  // rendered): failures below it are named relative to it. `hostSyntax`: its separators are
  // backslashes, given as "/" in the relative names.
  void SetTop(char* folderText, bool hostSyntax);

  // The folder `folderText` as a cursor holds it, followed by `below` (a relative folder name
  // with its "/", or null), could not be read; `error` is the host's errno for kHostListing.
  // The same folder and reason right after each other are noted once.
  void Add(const char* folderText, const char* below, WalkFailure why, int error = 0);

  bool Failed() const { return m_failed; }
  int Count() const { return m_count; }
  // Relative folder ("" for the walked folder itself) and reason of failure `index`; null
  // outside 0 .. Count() - 1.
  const char* Folder(int index) const;
  const char* Reason(int index) const;

 private:
  struct Item {
    char* folder;
    char* reason;
  };

  char* m_top = nullptr;
  bool m_hostSyntax = false;
  Item* m_items = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
  bool m_failed = false;
};

// The text of a reason without the host's error, for people to read.
const char* WalkFailureText(WalkFailure why);

}  // namespace Kelvo
