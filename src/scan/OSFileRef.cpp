// The host cursor: one host folder through the host's find-first/next, and the steps with which
// the shared enumeration loop walks host trees.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/EntryText.h"
#include "cursor/CursorKind.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "platform/OS.h"
#include "scan/HostCursor.h"

namespace Kelvo {

namespace {

constexpr size_t kFindPattern = 1024;

bool HostRawStep(FileRef* cursor, FStat* record) {
  if (OS::FindNext64(static_cast<OSFileRef*>(cursor)->GetHandle(), record) != 0) return false;
  MarkFolderName(record);
  return true;
}

void ParseHostFolder(FString& path, const char* folderText) { path.Set_OS(folderText); }

// A subfolder that is gone by the time the walk reaches it was removed, and holds nothing.
FileRef* OpenHostSubfolder(const FString& path, FStat* record, int kind, const char* patterns,
                           WalkFailures* failures) {
  return OpenHostCursor(path.GetPath_OS(false, false), record, kind, patterns, failures, true);
}

constexpr CursorKind kHostCursor{HostRawStep, ParseHostFolder, OpenHostSubfolder, false};

}  // namespace

OSFileRef::OSFileRef(char* folder, long handle, int kind, const char* patterns)
    : FileRef(folder, kind, patterns), m_handle(handle) {}

OSFileRef::~OSFileRef() {
  if (m_open) OS::FindClose(m_handle);
  m_open = false;
}

bool OSFileRef::FindNext(FStat* record) { return StepEnumeration(record, kHostCursor); }

FileRef* OpenHostCursor(char* folder, FStat* record, int kind, const char* patterns,
                        WalkFailures* failures, bool missingIsEmpty) {
  const auto fail = [&](WalkFailure why, int error) -> FileRef* {
    if (failures != nullptr) failures->Add(folder, nullptr, why, error);
    std::free(folder);
    return nullptr;
  };
  if (folder == nullptr) return fail(WalkFailure::kNoMemory, 0);
  const size_t length = std::strlen(folder);
  // The folder and its "*" must fit; a longer folder is not listed rather than cut short.
  if (length + 1 >= kFindPattern) return fail(WalkFailure::kHostListing, ENAMETOOLONG);
  char pattern[kFindPattern];
  std::memcpy(pattern, folder, length);
  pattern[length] = '*';
  pattern[length + 1] = '\0';

  errno = 0;
  const long handle = OS::FindFirst64(pattern, record);
  if (handle == -1) {
    const int error = errno;
    if (missingIsEmpty && (error == ENOENT || error == ENOTDIR)) {
      std::free(folder);
      return nullptr;
    }
    return fail(error == ENOMEM ? WalkFailure::kNoMemory : WalkFailure::kHostListing, error);
  }
  MarkFolderName(record);
  FileRef* cursor = new (std::nothrow) OSFileRef(folder, handle, kind, patterns);
  if (cursor == nullptr) {
    OS::FindClose(handle);
    return fail(WalkFailure::kNoMemory, 0);
  }
  return cursor;
}

}  // namespace Kelvo
