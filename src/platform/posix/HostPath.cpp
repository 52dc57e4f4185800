// Host-syntax translation: a pure function over a view of the drive table, and its use
// against the live table and current directory.
#include "platform/posix/HostPath.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/OS.h"
#include "platform/posix/ChangeRules.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsBelow(const std::string& folder, const std::string& path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Applies the components of `text` to `parts`; ".." never pops below the start.
void ApplyComponents(std::string_view text, std::vector<std::string_view>* parts) {
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(at, end - at);
    if (part == "..") {
      if (!parts->empty()) parts->pop_back();
    } else if (!part.empty() && part != ".") {
      parts->push_back(part);
    }
    at = end;
  }
}

bool Fail(int error) {
  errno = error;
  return false;
}

}  // namespace

int CurrentDrive(const DriveFolders& drives, const std::string& cwd) {
  int best = -1;
  for (int n = 0; n < kDriveCount; ++n) {
    const std::string& folder = drives[n];
    if (folder.empty() || !IsBelow(folder, cwd)) continue;
    if (best < 0 || folder.size() > drives[best].size()) best = n;
  }
  return best;
}

bool TranslateHostPath(const char* text, const DriveFolders& drives, const std::string& cwd,
                       std::string* out, int* driveNumber) {
  if (text == nullptr) return Fail(EINVAL);
  const size_t length = strnlen(text, OS::kMaxHostPath);
  if (length >= OS::kMaxHostPath) return Fail(ENAMETOOLONG);
  if (length == 0) return Fail(ENOENT);
  const std::string_view whole(text, length);

  const size_t firstSeparator = whole.find_first_of("\\/");
  const size_t colon = whole.find(':');
  const bool hasDrive = colon != std::string_view::npos && colon < firstSeparator;

  int drive;
  std::string_view rest = whole;
  std::vector<std::string_view> parts;
  if (hasDrive) {
    if (colon != 1) return Fail(ENOENT);  // "DRUX_D:" and the like name no host drive
    drive = DriveNumber(whole[0]);
    if (drive < 0 || drives[drive].empty()) return Fail(ENOENT);
    rest = whole.substr(2);
  } else {
    drive = CurrentDrive(drives, cwd);
    if (drive < 0) return Fail(ENOENT);
    if (firstSeparator != 0) {
      // Relative: start from the current directory's components below the drive's folder.
      const std::string& folder = drives[drive];
      ApplyComponents(std::string_view(cwd).substr(folder == "/" ? 0 : folder.size()), &parts);
    }
  }
  ApplyComponents(rest, &parts);

  std::string result = drives[drive];
  for (const std::string_view part : parts) {
    if (result.back() != '/') result += '/';
    result.append(part.data(), part.size());
  }
  if (!parts.empty() && IsSeparator(whole.back())) result += '/';
  *out = std::move(result);
  if (driveNumber != nullptr) *driveNumber = drive;
  return true;
}

bool CurrentDirectory(std::string* out) {
  std::vector<char> buffer(1024);
  for (;;) {
    if (Sys::Calls().getcwd(buffer.data(), buffer.size()) != nullptr) {
      out->assign(buffer.data());
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

const DriveFolders& LiveDriveFolders() {
  // Never destroyed: at unload the registry's teardown still changes directories through here
  // (it pops the saved ones), after the statics made later than the registry are gone.
  static DriveFolders& folders = *new DriveFolders;
  static std::array<unsigned, kDriveCount> seen{};
  static bool taken = false;
  const DriveTable& table = DriveTable::Instance();
  std::array<unsigned, kDriveCount> now;
  for (int n = 0; n < kDriveCount; ++n) now[size_t(n)] = table.Generation(n);
  if (!taken || now != seen) {
    // Copied whole before anything is replaced: running out of memory leaves the last copy
    // and its generations as they were, to be tried again.
    DriveFolders fresh = table.Folders();
    folders.swap(fresh);
    seen = now;
    taken = true;
  }
  return folders;
}

namespace {

// TranslateHostPath against the live table and current directory, and the folder its links
// must stay inside (the host's root for a drive with wide links).
bool TranslateLive(const char* text, std::string* path, std::string* root) {
  std::string cwd;
  // A text that names its drive needs no current directory; without one, only such texts can
  // be translated.
  const std::string_view head(text != nullptr ? text : "",
                              text != nullptr ? strnlen(text, OS::kMaxHostPath) : 0);
  const size_t colon = head.find(':');
  const bool namesDrive = colon != std::string_view::npos && colon < head.find_first_of("\\/");
  if (!namesDrive && !CurrentDirectory(&cwd)) cwd.clear();
  int drive = -1;
  if (!TranslateHostPath(text, LiveDriveFolders(), cwd, path, &drive)) return false;
  const DriveSlot& slot = DriveTable::Instance().Slot(drive);
  *root = slot.wideLinks ? std::string("/") : slot.folder;
  return true;
}

void CloseKeepingErrno(int fd) {
  const int error = errno;
  Sys::Calls().close(fd);
  errno = error;
}

}  // namespace

bool ResolveHostPath(const char* text, std::string* out, LastLink last) {
  std::string translated, root;
  return TranslateLive(text, &translated, &root) &&
         ResolveInsideFolder(root, translated, last, out);
}

int OpenHostPath(const char* text, int flags, mode_t mode, LastLink last) {
  std::string path, root;
  if (!TranslateLive(text, &path, &root)) return -1;
  const int fd = OpenConfined(root, path, flags | (last == LastLink::kKeep ? O_NOFOLLOW : 0), mode);
  if (fd != kAskTheWalk) return fd;
  std::string resolved;
  if (!ResolveInsideFolder(root, path, last, &resolved)) return -1;
  // The links on the way are resolved: one put in a place since is not followed.
  return RetryInterrupted(
      [&] { return Sys::Calls().open(resolved.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); });
}

HostEntry::~HostEntry() {
  if (m_folder >= 0) CloseKeepingErrno(m_folder);
}

int HostEntry::ReleaseFolder() {
  const int folder = m_folder;
  m_folder = -1;
  return folder;
}

bool OpenHostEntry(const char* text, int driveFolderError, HostEntry* out) {
  std::string path, root;
  if (!TranslateLive(text, &path, &root)) return false;
  bool walked = false;
  const auto walk = [&] {
    std::string resolved;
    if (!ResolveInsideFolder(root, path, LastLink::kKeep, &resolved)) return false;
    path = std::move(resolved);
    walked = true;
    return true;
  };
  // The host follows a last link named with a "/": only the walk resolves that one inside.
  if (path.back() == '/' && !walk()) return false;
  // Asked before anything is opened: the folder holding a drive's folder lies outside it.
  if (IsDriveFolder(path)) {
    errno = driveFolderError;
    return false;
  }
  int folder = walked ? kAskTheWalk : OpenConfined(root, FolderOf(path), O_PATH | O_DIRECTORY, 0);
  if (folder == kAskTheWalk) {
    if (!walked && !walk()) return false;
    folder = RetryInterrupted([&] {
      return Sys::Calls().open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    });
  }
  if (folder < 0) return false;
  const std::string entry = WithoutTrailingSlash(path);
  if (out->m_folder >= 0) Sys::Calls().close(out->m_folder);
  out->m_folder = folder;
  out->m_name = entry.substr(entry.rfind('/') + 1);
  out->m_namedAsFolder = entry.size() < path.size();
  return true;
}

}  // namespace Platform
}  // namespace Kelvo
