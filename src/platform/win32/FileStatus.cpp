// Files and status on Windows: stdio streams in binary mode, _stat64, _access and
// _localtime64, whose outcomes the Windows services give natively (read-only is the file's own
// attribute there).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/HostServices.h"
#include "platform/OS.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace {

// A new file for "wx" or "w+x". The run time's fopen knows no "x" and would empty a file that
// exists; _open's _O_EXCL makes the file only where none is (EEXIST otherwise).
FILE* OpenNew(const char* hostPath, const char* mode) {
  if (mode[0] != 'w') {
    errno = EINVAL;
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  const int fd = ::_open(hostPath, _O_CREAT | _O_EXCL | _O_BINARY | (update ? _O_RDWR : _O_WRONLY),
                         _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  FILE* stream = ::_fdopen(fd, update ? "w+b" : "wb");
  if (stream == nullptr) ::_close(fd);
  return stream;
}

// The run time's status services want a folder without its closing "\", which then no longer
// says that a folder is meant. Whether `path` is `hostPath` with that "\" dropped.
bool NamedAFolder(const char* hostPath, const char* path) {
  return std::strlen(path) < std::strlen(hostPath);
}

// A text that named a folder names nothing when a file stands there (ENOTDIR, as on POSIX).
bool FolderCheckFails(const char* hostPath, const char* path, const struct _stat64& status) {
  if (!NamedAFolder(hostPath, path) || (status.st_mode & _S_IFDIR) != 0) return false;
  errno = ENOTDIR;
  return true;
}

}  // namespace

FILE* HostService::FOpen(const char* hostPath, const char* mode) {
  if (hostPath == nullptr || mode == nullptr || mode[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  if (std::strchr(mode, 'x') != nullptr) return OpenNew(hostPath, mode);
  // A read-only file is never opened for a change, whatever the process's privileges (Wine run
  // by root would otherwise let it through).
  if (std::strpbrk(mode, "wa+") != nullptr) {
    const DWORD attributes = ::GetFileAttributesA(hostPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      errno = EACCES;
      return nullptr;
    }
  }
  // Every file is bytes: text mode would turn line ends around.
  std::string binary(mode);
  if (binary.find('b') == std::string::npos) binary += 'b';
  FILE* stream = std::fopen(hostPath, binary.c_str());
  // Only files on disk: a name such as CON, NUL or COM1 opens a device, a pipe's name a pipe.
  if (stream != nullptr &&
      ::GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != FILE_TYPE_DISK) {
    std::fclose(stream);
    errno = EINVAL;
    return nullptr;
  }
  return stream;
}

int HostService::Stat(const char* hostPath, Stat64* out) {
  char path[kMaxHostPath];
  if (out == nullptr || !CopyFolderTextForHost(hostPath, path, sizeof path)) {
    errno = hostPath == nullptr || out == nullptr ? EINVAL : ENAMETOOLONG;
    return -1;
  }
  struct _stat64 status;
  if (_stat64(path, &status) != 0 || FolderCheckFails(hostPath, path, status)) return -1;
  // The run time's mode bits are the ones Stat64 keeps (folder, regular file, owner may write).
  out->mode = uint32_t(status.st_mode) & (kModeFolder | kModeRegular | kModeWrite);
  out->ctime = status.st_ctime;  // the creation time on Windows
  out->atime = status.st_atime;
  out->mtime = status.st_mtime;
  out->size = status.st_size;
  return 0;
}

int HostService::Access(const char* hostPath, int mode) {
  char path[kMaxHostPath];
  if (!CopyFolderTextForHost(hostPath, path, sizeof path)) {
    errno = hostPath == nullptr ? EINVAL : ENAMETOOLONG;
    return -1;
  }
  struct _stat64 status;
  if (NamedAFolder(hostPath, path) &&
      (_stat64(path, &status) != 0 || FolderCheckFails(hostPath, path, status))) {
    return -1;
  }
  // The run time knows 0 (exists), 2 (write), 4 (read) and 6; execute (1) is asked as exists.
  return _access(path, mode & 6);
}

bool HostService::LocalTime64(int64_t seconds, struct tm* out) {
  // The run time's own range ends with the year 3000; Wine's goes on, and the answers must not
  // differ between the two.
  constexpr int64_t kLastSecond = 32535215999;  // 3000-12-31 23:59:59 UTC
  if (out == nullptr || seconds < 0 || seconds > kLastSecond) return false;
  const __time64_t time = seconds;
  return _localtime64_s(out, &time) == 0;
}

}  // namespace Kelvo
