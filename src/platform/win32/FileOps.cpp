// Changing files on Windows: the system's own services, whose outcomes are the ones the library
// promises (read-only files are neither replaced nor deleted, moves never replace), with copies
// written beside their destination and put in its place only once whole.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/win32/ErrorCodes.h"
#include "platform/win32/TempBeside.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

bool Done(BOOL result) {
  if (!result) Platform::SetErrnoFromLastError();
  return result != 0;
}

bool Refuse(int error) {
  errno = error;
  return false;
}

// The file's identity: volume and index.
struct Identity {
  DWORD volume;
  DWORD high;
  DWORD low;
  bool operator==(const Identity& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

bool IdentityOf(const std::string& path, Identity* out) {
  // Backup semantics open folders too; no access is asked, so nothing is locked.
  const HANDLE handle =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  *out = Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                  information.nFileIndexLow};
  return true;
}

std::string FullPath(const char* path) {
  char full[OS::kMaxHostPath];
  const DWORD length = ::GetFullPathNameA(path, sizeof full, full, nullptr);
  return length == 0 || length >= sizeof full ? std::string() : std::string(full, length);
}

}  // namespace

bool HostService::CreateDirectoryA(const char* hostPath) {
  if (hostPath == nullptr) return Refuse(EINVAL);
  return Done(::CreateDirectoryA(hostPath, nullptr));
}

bool HostService::RemoveDirectoryA(const char* hostPath) {
  if (hostPath == nullptr) return Refuse(EINVAL);
  return Done(::RemoveDirectoryA(hostPath));
}

bool HostService::DeleteFileA(const char* hostPath) {
  if (hostPath == nullptr) return Refuse(EINVAL);
  const DWORD attributes = ::GetFileAttributesA(hostPath);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Refuse(EISDIR);
  }
  return Done(::DeleteFileA(hostPath));
}

namespace {

// The system's copy tells of its progress through this routine; cancelling makes it fail with
// ERROR_REQUEST_ABORTED, which becomes ECANCELED below.
struct Told {
  const OS::CopyProgress* progress;
  int64_t last = -1;  // the bytes told last
};

DWORD CALLBACK TellProgress(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER,
                            DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
  Told* told = static_cast<Told*>(data);
  told->last = int64_t(transferred.QuadPart);
  return told->progress->report(told->progress->context, told->last) ? PROGRESS_CONTINUE
                                                                     : PROGRESS_CANCEL;
}

// Some systems' copies (Wine's among them) call no routine: the whole file is told at the end,
// before it takes its name, so that the caller can still abandon it.
bool TellTheEnd(Told* told, const std::string& temp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(temp.c_str(), GetFileExInfoStandard, &data)) return true;
  const int64_t size = (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (told->last == size) return true;
  told->last = size;
  return told->progress->report(told->progress->context, size);
}

}  // namespace

bool HostService::CopyFileA(const char* source, const char* destination, bool failIfExists,
                            const CopyProgress* progress) {
  if (source == nullptr || destination == nullptr) return Refuse(EINVAL);
  const DWORD from = ::GetFileAttributesA(source);
  if (from == INVALID_FILE_ATTRIBUTES) return Done(FALSE);
  if (from & FILE_ATTRIBUTE_DIRECTORY) return Refuse(EISDIR);
  const DWORD to = ::GetFileAttributesA(destination);
  if (to != INVALID_FILE_ATTRIBUTES) {
    if (to & FILE_ATTRIBUTE_DIRECTORY) return Refuse(EISDIR);
    if (failIfExists) return Refuse(EEXIST);
    if (to & FILE_ATTRIBUTE_READONLY) return Refuse(EACCES);
  }
  // The system's copy writes into the destination itself; it writes a file beside it instead,
  // which then takes the destination's name whole, or goes again.
  std::string temp;
  if (!Platform::MakeTempBeside(destination, &temp)) return false;
  Told told{progress};
  const BOOL copied = progress == nullptr
                          ? ::CopyFileA(source, temp.c_str(), FALSE)
                          : ::CopyFileExA(source, temp.c_str(), TellProgress, &told, nullptr, 0);
  if (copied && progress != nullptr && !TellTheEnd(&told, temp)) {
    Platform::RemoveTemp(temp);
    errno = ECANCELED;
    return false;
  }
  if (!copied ||
      !::MoveFileExA(temp.c_str(), destination, failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING)) {
    const bool cancelled = !copied && ::GetLastError() == ERROR_REQUEST_ABORTED;
    Platform::SetErrnoFromLastError();
    if (cancelled) errno = ECANCELED;
    Platform::RemoveTemp(temp);
    return false;
  }
  return true;
}

bool HostService::MoveFileA(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return Refuse(EINVAL);
  // Never replaces; across volumes a file is copied and removed, a folder fails.
  return Done(::MoveFileA(source, destination));
}

uint32_t HostService::GetFileAttributesA(const char* hostPath) {
  if (hostPath == nullptr) {
    errno = EINVAL;
    return kInvalidFileAttributes;
  }
  const DWORD attributes = ::GetFileAttributesA(hostPath);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Platform::SetErrnoFromLastError();
    return kInvalidFileAttributes;
  }
  uint32_t mode = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kModeFolder : kModeRegular;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) mode |= kModeWrite;
  return AttribOfMode(mode);
}

bool HostService::SetFileAttributesA(const char* hostPath, uint32_t attributes) {
  if (hostPath == nullptr) return Refuse(EINVAL);
  const DWORD current = ::GetFileAttributesA(hostPath);
  if (current == INVALID_FILE_ATTRIBUTES) return Done(FALSE);
  // Only the read-only bit is the caller's to change.
  DWORD wanted = (attributes & kAttribReadOnly) ? (current | FILE_ATTRIBUTE_READONLY)
                                                : (current & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  return Done(::SetFileAttributesA(hostPath, wanted));
}

bool HostService::IsSameOrInside(const char* folderPath, const char* hostPath) {
  if (folderPath == nullptr || hostPath == nullptr) return false;
  Identity folder;
  if (!IdentityOf(folderPath, &folder)) return false;
  std::string path = FullPath(hostPath);
  // From the path up to its drive's root: the part that exists is compared by identity.
  while (!path.empty()) {
    Identity here;
    if (IdentityOf(path, &here) && here == folder) return true;
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) break;
    // "X:\name" climbs to "X:\", which is the last step.
    path.erase(path[slash - 1] == ':' ? slash + 1 : slash);
  }
  return false;
}

}  // namespace Kelvo
