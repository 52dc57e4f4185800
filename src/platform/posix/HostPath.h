// Host-syntax texts ("X:\rest", "\rest", relative) turned into POSIX paths inside the folder
// of the drive they name. ".." stops at that folder's root, and a link is followed only while
// it leads inside it, so no text reaches outside it.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/posix/DriveTable.h"
#include "platform/posix/FolderBoundary.h"

namespace Kelvo {
namespace Platform {

// The folder drive whose folder is the longest prefix of `cwd` (whole components; the lower
// letter on a tie); -1 when there is none.
int CurrentDrive(const DriveFolders& drives, const std::string& cwd);

// Pure translation of `text` against `drives` and the absolute current directory `cwd`.
// "X:\rest" (or "X:rest") is rest below drive X's folder, "\rest" below the current drive's,
// anything else below `cwd`; "\" and "/" both separate, repeated separators count once, and a
// trailing separator is kept (so "file\" names no folder). False, with errno set, when the
// text is null, empty or 1024 characters or longer (ENAMETOOLONG), names a drive that is not
// one letter, an empty slot or a CD-ROM drive, or needs a current drive there is none of
// (ENOENT). `drive` (when given) receives the number of the drive the path lies on.
bool TranslateHostPath(const char* text, const DriveFolders& drives, const std::string& cwd,
                       std::string* out, int* drive = nullptr);

// The process's current directory, however long; false (errno set) when it cannot be had.
bool CurrentDirectory(std::string* out);

// The live drive table's folders. Copied again only when a slot has changed since the last
// call, so that a walk, which resolves folder after folder, takes them once. The reference
// stays good until the table next changes.
const DriveFolders& LiveDriveFolders();

// TranslateHostPath against the live drive table and current directory, then the links on the
// way resolved inside the drive's folder (ResolveInsideFolder; inside the host's root for a
// drive mounted with wide links). With kKeep the last component stays as named: services that
// act on an entry itself (delete, rename, its own status) pass it; those that act on what the
// path leads to (open, status, listing, change of directory) pass kFollow.
bool ResolveHostPath(const char* text, std::string* out, LastLink last = LastLink::kKeep);

// The place `text` names opened with `flags` (open(2)'s, O_CLOEXEC added), its links held to the
// drive's folder as ResolveHostPath holds them, by the kernel where it can (OpenConfined), else
// by the walk and then an open that follows no link. kKeep refuses a last link (ELOOP) unless the
// text ends with a separator. The descriptor, or -1 with errno set.
int OpenHostPath(const char* text, int flags, mode_t mode, LastLink last);

// An entry of a folder drive as the services that act on the entry itself (its last link kept)
// reach it: the folder that holds it, open for lookups (O_PATH), and its name there.
class HostEntry {
 public:
  HostEntry() = default;
  ~HostEntry();
  HostEntry(const HostEntry&) = delete;
  HostEntry& operator=(const HostEntry&) = delete;

  int Folder() const { return m_folder; }
  // The entry's name in its folder, without a trailing "/".
  const std::string& Name() const { return m_name; }
  // The text ended with a separator: the host would follow a last link, and it was checked to
  // lead inside (pass Name() with a "/" for that).
  bool NamedAsFolder() const { return m_namedAsFolder; }
  // Gives the folder's descriptor to the caller, who closes it.
  int ReleaseFolder();

 private:
  friend bool OpenHostEntry(const char* text, int driveFolderError, HostEntry* out);
  int m_folder = -1;
  std::string m_name;
  bool m_namedAsFolder = false;
};

// Opens the folder that holds the entry `text` names, its links held to the drive's folder as
// ResolveHostPath holds them. A drive's own folder is in no folder of the drive: that fails with
// `driveFolderError`, before anything is opened. False, errno set, as ResolveHostPath fails, or
// when the folder cannot be opened; `*out` is then untouched. A link on the way may lead to
// another drive's folder: services that must not act on one look at the entry's status.
bool OpenHostEntry(const char* text, int driveFolderError, HostEntry* out);

}  // namespace Platform
}  // namespace Kelvo
