// The host layer's services, shaped like the Windows services the library was designed around.
// This is the only way the rest of the library reaches the operating system; the POSIX build
// implements it in posix/, a Win32 build forwards to the real services.
//
// Host-syntax texts: "X:\rest" names rest below drive X's folder; "\rest" below the current
// drive's folder; anything else is relative to the current directory. A drive name that is not
// one letter, an empty slot or a CD-ROM drive names nothing. ".." never climbs above a drive's
// root. A text that does not fit the service's 1024-character buffer fails the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "kelvo/DriveType.h"
#include "kelvo/FStat.h"

namespace Kelvo {
namespace OS {

constexpr size_t kMaxHostPath = 1024;

// ---- files and status -------------------------------------------------------------------

// A stdio stream, or null (errno set). A read-only file (owner-write bit clear) cannot be opened
// for writing, appending or update, whatever the process's privileges, and a refused open
// leaves the file as it was. Only regular files open: a folder fails with EISDIR, and a FIFO,
// socket or device with EINVAL (or ENXIO for a FIFO without a reader), at once.
FILE* FOpen(const char* hostPath, const char* mode);

struct Stat64 {
  uint32_t mode;  // 0x4000 folder, 0x8000 regular file, 0x80 owner may write
  int64_t ctime;  // birth time where the file system keeps one, else the change time
  int64_t atime;
  int64_t mtime;
  int64_t size;
};
constexpr uint32_t kModeFolder = 0x4000;
constexpr uint32_t kModeRegular = 0x8000;
constexpr uint32_t kModeWrite = 0x80;

// The attribute bits a status's mode gives: folder, regular file ("archive"), read-only when
// the owner may not write.
inline uint32_t AttribOfMode(uint32_t mode) {
  uint32_t attrib = 0;
  if (mode & kModeFolder) attrib |= kAttribFolder;
  if (mode & kModeRegular) attrib |= kAttribArchive;
  if (!(mode & kModeWrite)) attrib |= kAttribReadOnly;
  return attrib;
}

// 0 on success, -1 on failure (like _stat64). A trailing "\" other than the root's is allowed.
int Stat(const char* hostPath, Stat64* out);
// 0 when the path exists (mode 0) or is accessible as asked, else -1 (like _access).
int Access(const char* hostPath, int mode);
// Local calendar time of `seconds`; false for a negative value or one beyond the host's range.
bool LocalTime64(int64_t seconds, struct tm* out);

// ---- listing (find-first/next over a snapshot) -----------------------------------------

// `pattern` is a folder text followed by "*" (or "*.*"); other patterns fail. Writes "." first,
// then "..", then the entries in case-insensitive name order (ties in byte order). Each entry's
// attrib, three times, size and name go into `out` (name without the trailing "/"). Symbolic links
// are never folders. Names the record cannot hold whole are left out. ".." of a drive's root shows
// the root itself. Answers a handle, or -1 when the folder cannot be listed.
long FindFirst64(const char* pattern, FStat* out);
// 0 and the next entry, or -1 at the end.
int FindNext64(long handle, FStat* out);
int FindClose(long handle);

// ---- drives and volumes -----------------------------------------------------------------

// Bit n set: slot 'A' + n is occupied.
uint32_t GetLogicalDrives();
// `root` is "X:\"; DRIVE_NO_ROOT_DIR for an empty slot or a bad text.
DriveType GetDriveTypeA(const char* root);
// The label into `name` (at most `nameSize` - 1 characters; a longer label fails rather than
// being cut; `name` may be null to ask only whether there is a volume); false for a missing
// folder, an empty slot, a CD-ROM drive without a disc or a disc without an ISO 9660 primary
// volume descriptor.
bool GetVolumeInformationA(const char* root, char* name, size_t nameSize);
// Bytes available to the caller; `root` may be any folder of a folder drive. A CD-ROM drive
// with a disc answers 0, without one it fails.
bool GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller);

// ---- current directory ------------------------------------------------------------------

// The current directory in host syntax (C:\home\me) into `buffer`; null when it does not fit
// (errno ERANGE, so the caller can grow the buffer) or lies below no folder drive (ENOENT).
char* GetCwd(char* buffer, size_t size);
// 0 on success, -1 on failure.
int ChDir(const char* hostPath);

// ---- modules ----------------------------------------------------------------------------

// The file name of the CD access module built for this host.
const char* CDModuleName();
// Looks beside the library itself first, then on the host's search path.
void* LoadLibraryA(const char* name);
void* GetProcAddress(void* module, const char* symbol);
bool FreeLibrary(void* module);

// ---- windows and device-change notices --------------------------------------------------

constexpr unsigned kWmDeviceChange = 0x0219;
constexpr unsigned kDbtDeviceArrival = 0x8000;
constexpr unsigned kDbtDeviceRemoveComplete = 0x8004;
constexpr unsigned kDbtDevtypVolume = 2;

struct DevBroadcastHdr {
  uint32_t dbch_size;
  uint32_t dbch_devicetype;
  uint32_t dbch_reserved;
};
struct DevBroadcastVolume {
  uint32_t dbcv_size;
  uint32_t dbcv_devicetype;
  uint32_t dbcv_reserved;
  uint32_t dbcv_unitmask;
  uint16_t dbcv_flags;
};

using WindowHandle = void*;
using WindowProc = intptr_t (*)(WindowHandle window, unsigned message, uintptr_t wParam,
                                intptr_t lParam);

struct WindowClassEx {
  unsigned size;
  unsigned style;
  WindowProc procedure;
  void* instance;
  const char* className;
};

void* GetModuleHandleA(const char* name);
// 0 when a class of that name is registered already or the record is bad.
uint16_t RegisterClassExA(const WindowClassEx* windowClass);
bool UnregisterClassA(uint16_t atom, void* instance);
// The hidden receiver; null when the class is not registered.
WindowHandle CreateWindowExA(uint16_t atom, void* instance);
bool DestroyWindow(WindowHandle window);
intptr_t DefWindowProcA(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

// ---- changing files ---------------------------------------------------------------------
//
// Read-only means the owner-write bit is clear, whatever the process's privileges (so also when
// running as root): a read-only file cannot be replaced or deleted, though it can be moved, and
// a read-only folder takes no new entries and loses none. A failed call sets errno and leaves
// the file system as it was. A final symbolic link is never followed: the services act on the
// link itself (a link is neither file nor folder). A drive's root folder is never removed or
// moved.

// Makes one folder. Fails when it exists (EEXIST) or its parent is missing (ENOENT).
bool CreateDirectoryA(const char* hostPath);
// Removes an empty folder only.
bool RemoveDirectoryA(const char* hostPath);
// Removes a file or a link, never what a link points to. Fails on a folder and on a read-only
// file.
bool DeleteFileA(const char* hostPath);
// Told, after each piece of a file copy, of the bytes written so far; `report` answers false
// to abandon the copy, which then fails with ECANCELED and leaves nothing behind.
struct CopyProgress {
  bool (*report)(void* context, int64_t done);
  void* context;
};
// Copies a regular file's contents, its permission bits and its modification time. The copy is
// written beside `destination` (without a name where the file system allows) and given its
// name once whole, so no failure leaves a partial file and a failed copy leaves an old
// destination as it was. With `failIfExists` the
// copy fails (EEXIST) when the destination exists, also when it appears while the copy runs;
// without it an existing destination file is replaced unless it is read-only (EACCES). A
// folder as either end fails (EISDIR); a source that is not a regular file fails.
// `progress`, when given, is told after each piece.
bool CopyFileA(const char* source, const char* destination, bool failIfExists,
               const struct CopyProgress* progress = nullptr);
// Moves a file or folder; never replaces an existing target (EEXIST). Across file systems a
// file is copied as CopyFileA copies it and its source then removed (when the source cannot
// be removed, the copy is removed again and the call fails); a folder fails (EXDEV).
bool MoveFileA(const char* source, const char* destination);

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;
// The attribute bits of the entry itself (AttribOfMode), or kInvalidFileAttributes.
uint32_t GetFileAttributesA(const char* hostPath);
// kAttribReadOnly set clears every write bit, clear gives the owner the write bit; the other
// bits are ignored. Fails on a link.
bool SetFileAttributesA(const char* hostPath, uint32_t attributes);

// Whether `hostPath`, which need not exist, is the folder `folderPath` or lies anywhere below it.
// Both are followed through their links, as a write there would be, so another drive letter on
// the folder or a link into it counts. False when the folder cannot be found.
bool IsSameOrInside(const char* folderPath, const char* hostPath);

// A file written beside its target and put in the target's place only when the writer says it
// is whole, so a reader never sees a partial file and a failed write never harms an old target.
// Not shared between threads.
class PendingFile {
 public:
  // Starts the file beside `target`. Null (errno set) when the target is a folder or a
  // read-only file, when it exists and `failIfExists` is set, or when its folder is missing or
  // read-only.
  static std::unique_ptr<PendingFile> Begin(const char* target, bool failIfExists);

  // Removes the written file unless Commit succeeded; the target stays as it was.
  virtual ~PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Appends all `size` bytes; false when they could not all be written (nothing is then
  // committed).
  virtual bool Write(const void* data, size_t size) = 0;
  // Puts the file in the target's place: a replaced target keeps its permission bits, a new
  // one gets the host's default. Begun with `failIfExists`, it fails (EEXIST) when an entry of
  // the target's name appeared meanwhile. False leaves the target as it was. Call it once.
  virtual bool Commit() = 0;

 protected:
  PendingFile() = default;
};

}  // namespace OS
}  // namespace Kelvo
