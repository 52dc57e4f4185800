// kelvo mount and kelvo umount: a sampler disc, partition or volume shown as a read-only host
// folder through FUSE, and the unmount that ends it.
#include <dirent.h>
#include <kelvo/FString.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "Commands.h"
#include "MountFs.h"
#include "MountTable.h"
#include "PathArgs.h"
#include "SamplerPlace.h"

namespace KelvoTool {

namespace {

bool IsDriveLetter(const std::string& text) {
  return text.size() == 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
}

// The sampler folder SOURCE names: a drive letter stands for the disc in that drive.
bool ResolveSource(Session& session, const std::string& text, Kelvo::FString* root) {
  if (IsDriveLetter(text)) {
    const char letter = char(std::toupper(static_cast<unsigned char>(text[0])));
    root->Set((std::string("/DRUX_") + letter + "/").c_str());
  } else if (!ResolvePath(session, text, root)) {
    return false;
  }
  if (!root->IsDruxPath()) {
    session.Fail("not a sampler disc, partition or volume", text);
    return false;
  }
  SamplerPlace place;
  if (!LocateSamplerPlace(session, text, *root, &place)) return false;
  if (place.level == SamplerPlace::kFile) {
    session.Fail("not a folder", text);
    return false;
  }
  return true;
}

// The image's modification time when the drive holds an image, else now.
std::time_t SourceTime(const Session& session, const Kelvo::FString& root) {
  const char* drive = root.GetDrive();
  const char* image = drive != nullptr ? session.drives.ImageIn(drive[5]) : nullptr;
  struct stat status;
  if (image != nullptr && stat(image, &status) == 0) return status.st_mtime;
  return std::time(nullptr);
}

// Whether `error` is what a look into a mount whose process has ended answers.
bool IsDeadMountError(int error) { return error == ENOTCONN || error == ECONNABORTED; }

// The absolute form of the folder `text`, also when it is a mount whose server has ended
// (which cannot be looked at): then its parent is resolved and the name joined to it.
bool AbsoluteFolder(Session& session, const std::string& text, std::string* folder) {
  char resolved[PATH_MAX];
  if (realpath(text.c_str(), resolved) != nullptr) {
    *folder = resolved;
    return true;
  }
  const int error = errno;
  std::string parent = text, name;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const size_t slash = parent.rfind('/');
  name = slash == std::string::npos ? parent : parent.substr(slash + 1);
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (!IsDeadMountError(error) || name.empty() || name == "." || name == ".." ||
      realpath(parent.c_str(), resolved) == nullptr) {
    session.Fail("no such folder", text);
    return false;
  }
  *folder = std::string(resolved) + (std::strcmp(resolved, "/") == 0 ? "" : "/") + name;
  return true;
}

// A mount on `folder` whose server has ended: what it is and how to clear it.
void FailDeadMount(Session& session, const std::string& folder, const std::string& text) {
  MountEntry entry;
  if (FindMount(folder, &entry) && IsKelvoMount(entry)) {
    session.Fail("a kelvo mount whose process has ended (kelvo umount clears it)", text);
  } else {
    session.Fail("a mount whose process has ended (umount or fusermount3 -u clears it)", text);
  }
}

// Whether the folder holds any entry; false when it cannot be listed.
bool HoldsEntries(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool holds = false;
  while (const struct dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      holds = true;
      break;
    }
  }
  closedir(dir);
  return holds;
}

// The folder to mount on: an existing folder, mounted on by nothing, empty unless `nonempty`.
bool MountPointOf(Session& session, const std::string& text, bool nonempty, std::string* folder) {
  if (!AbsoluteFolder(session, text, folder)) return false;
  struct stat status;
  if (stat(folder->c_str(), &status) != 0) {
    if (IsDeadMountError(errno)) {
      FailDeadMount(session, *folder, text);
    } else {
      session.Fail("no such folder", text);
    }
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    session.Fail("not a folder", text);
    return false;
  }
  MountEntry entry;
  struct statvfs space;
  if (FindMount(*folder, &entry)) {
    // The kernel answers a look at a dead mount's root from its cache for a while; a question
    // about its space always goes to the server.
    if (statvfs(folder->c_str(), &space) != 0 && IsDeadMountError(errno)) {
      FailDeadMount(session, *folder, text);
      return false;
    }
    session.Fail(IsKelvoMount(entry) ? "already shows a kelvo mount (kelvo umount first)"
                                     : "already a mount point (of " + entry.fsType + ")",
                 text);
    return false;
  }
  if (!nonempty && HoldsEntries(*folder)) {
    session.Fail("not an empty folder (-o nonempty mounts over it)", text);
    return false;
  }
  return true;
}

// A host path to an image that is not there is named as such, not as no sampler disc.
bool SourceExists(Session& session, const std::string& text) {
  struct stat status;
  if (IsDriveLetter(text) || IsLibrarySyntax(text) || lstat(text.c_str(), &status) == 0 ||
      errno != ENOENT) {
    return true;
  }
  // IMAGE/A/VOLUME names a place inside an image that exists.
  for (size_t slash = text.rfind('/'); slash != std::string::npos && slash > 0;
       slash = text.rfind('/', slash - 1)) {
    if (lstat(text.substr(0, slash).c_str(), &status) != 0) continue;
    if (S_ISREG(status.st_mode)) return true;
    break;
  }
  session.Fail("no such file or folder", text);
  return false;
}

int RunMount(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kMountCommand, args, 2, 2, &status)) return status;
  MountRequest request;
  if (const std::string* options = args.Value('o')) {
    if (!ParseMountOptions(session, *options, &request.options)) return kExitUsage;
  }
  if (!SourceExists(session, args.operands[0])) return session.Status();
  if (!ResolveSource(session, args.operands[0], &request.root)) return session.Status();
  if (!MountPointOf(session, args.operands[1], request.options.nonempty, &request.mountPoint)) {
    return session.Status();
  }
  request.foreground = args.Has('f');
  request.ignorePartitions = session.options.ignorePartitions;
  request.time = SourceTime(session, request.root);
  return ServeMount(session, request);
}

int RunUmount(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kUmountCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  std::string folder;
  if (!AbsoluteFolder(session, text, &folder)) return session.Status();
  MountEntry entry;
  if (!FindMount(folder, &entry)) {
    struct stat st;
    session.Fail(
        stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? "not a folder" : "not mounted",
        text);
    return session.Status();
  }
  // Only kelvo's own mounts: anything else mounted there stays as it is.
  if (!IsKelvoMount(entry)) {
    session.Fail("not a kelvo mount (" + entry.fsType + "), left mounted", text);
    return session.Status();
  }
  int error = 0;
  if (!UnmountFolder(folder, &error)) {
    session.Fail(std::string("cannot unmount (") +
                     (error != 0 ? std::strerror(error) : "fusermount3 -u failed") + ")",
                 text);
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kMountCommand = {
    "mount",
    "show a sampler disc as a read-only folder",
    "kelvo mount [-f] [-o OPTIONS] SOURCE MOUNTPOINT",
    "Shows SOURCE as the folder MOUNTPOINT, read-only, until kelvo umount (or\n"
    "fusermount3 -u) unmounts it. SOURCE is a disc image, a drive letter (D:) or a\n"
    "sampler path (/DRUX_D/A/); its partitions and volumes are folders, its samples and\n"
    "programs files (NAME.S, NAME.P). A disc put into a drive later shows at the next\n"
    "look. MOUNTPOINT must be an empty folder that nothing is mounted on. The command\n"
    "returns once the mount answers.\n"
    "With the global option --ignore-partitions a disc's root holds the volumes of all\n"
    "its partitions (a second volume of the same name shows as NAME~2).\n"
    "  -f          stay in the foreground (Ctrl-C unmounts)\n"
    "  -o OPTIONS  comma-separated: allow_other, allow_root, default_permissions, ro,\n"
    "              nosuid, nodev, noexec, noatime, sync, async, dirsync, uid=N, gid=N,\n"
    "              umask=M, max_read=N, entry_timeout=S, attr_timeout=S,\n"
    "              negative_timeout=S, and nonempty (mount over a folder that holds\n"
    "              entries); any other is refused\n",
    "f",
    "o",
    RunMount,
};

extern const CommandInfo kUmountCommand = {
    "umount",
    "unmount a folder that kelvo mount shows",
    "kelvo umount MOUNTPOINT",
    "Unmounts MOUNTPOINT, which kelvo mount made, also when the process serving it\n"
    "has ended. Anything else mounted there is left as it is.\n",
    "",
    "",
    RunUmount,
};

}  // namespace KelvoTool
