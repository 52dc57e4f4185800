// kelvo mount and kelvo umount: a sampler disc, partition or volume shown as a read-only host
// folder through FUSE, and the unmount that ends it.
#include <kelvo/FString.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Commands.h"
#include "MountFs.h"
#include "PathArgs.h"
#include "SamplerPlace.h"

extern char** environ;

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

bool MountPointOf(Session& session, const std::string& text, std::string* folder) {
  char resolved[PATH_MAX];
  struct stat status;
  if (realpath(text.c_str(), resolved) == nullptr || stat(resolved, &status) != 0) {
    session.Fail("no such folder", text);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    session.Fail("not a folder", text);
    return false;
  }
  *folder = resolved;
  return true;
}

int RunMount(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kMountCommand, args, 2, 2, &status)) return status;
  MountRequest request;
  if (!ResolveSource(session, args.operands[0], &request.root)) return session.Status();
  if (!MountPointOf(session, args.operands[1], &request.mountPoint)) return session.Status();
  if (const std::string* options = args.Value('o')) request.options = *options;
  request.foreground = args.Has('f');
  request.ignorePartitions = session.options.ignorePartitions;
  request.time = SourceTime(session, request.root);
  return ServeMount(session, request);
}

// Runs fusermount3 -u, which also unmounts what a user mounted; true when it succeeded.
bool RunFusermount(const std::string& folder) {
  std::string program = "fusermount3", option = "-u", target = folder;
  char* argv[] = {&program[0], &option[0], &target[0], nullptr};
  pid_t child;
  if (posix_spawnp(&child, "fusermount3", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunUmount(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kUmountCommand, args, 1, 1, &status)) return status;
  std::string folder;
  if (!MountPointOf(session, args.operands[0], &folder)) return session.Status();
  // Root may unmount directly; the helper serves everyone else.
  if (!RunFusermount(folder) && umount2(folder.c_str(), 0) != 0) {
    session.Fail(std::string("cannot unmount (") + std::strerror(errno) + ")", args.operands[0]);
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
    "programs files (NAME.S, NAME.P). A disc put into a drive later shows at once.\n"
    "With the global option --ignore-partitions a disc's root holds the volumes of all\n"
    "its partitions (a second volume of the same name shows as NAME~2).\n"
    "  -f          stay in the foreground (Ctrl-C unmounts)\n"
    "  -o OPTIONS  FUSE mount options, such as allow_other\n",
    "f",
    "o",
    RunMount,
};

extern const CommandInfo kUmountCommand = {
    "umount",
    "unmount a folder that kelvo mount shows",
    "kelvo umount MOUNTPOINT",
    "Unmounts MOUNTPOINT, which kelvo mount made.\n",
    "",
    "",
    RunUmount,
};

}  // namespace KelvoTool
