// Reading /proc/self/mountinfo: one line per mount, "ID PARENT DEV ROOT POINT OPTIONS
// [FIELDS...] - TYPE SOURCE SUPEROPTIONS", with spaces and the like in paths written as
// octal escapes ("\040").
#include "mount/MountTable.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace KelvoTool {

namespace {

// A field of the table with its octal escapes undone.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (size_t i = 0; i < field.size(); ++i) {
    const bool octal = field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
                       field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
                       field[i + 3] >= '0' && field[i + 3] <= '7';
    if (!octal) {
      text += field[i];
      continue;
    }
    text += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
    i += 3;
  }
  return text;
}

// Runs fusermount3 -u -q on `folder` with its error stream on /dev/null; true when it
// succeeded.
bool RunFusermount(const std::string& folder) {
  std::string program = "fusermount3", options = "-uq", target = folder;
  char* argv[] = {&program[0], &options[0], &target[0], nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const int spawned = posix_spawnp(&child, "fusermount3", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool UnmountFolder(const std::string& folder, int* error) {
  if (geteuid() == 0) {
    if (umount2(folder.c_str(), UMOUNT_NOFOLLOW) == 0) return true;
    *error = errno;
    return false;
  }
  if (RunFusermount(folder)) return true;
  *error = 0;  // fusermount3 keeps its reason
  return false;
}

bool FindMount(const std::string& folder, MountEntry* entry) {
  std::ifstream table("/proc/self/mountinfo");
  bool found = false;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || Unescaped(words[4]) != folder) continue;
    // The optional fields end at a lone "-"; the type and the source follow it.
    size_t dash = 6;
    while (dash < words.size() && words[dash] != "-") ++dash;
    if (dash + 2 >= words.size()) continue;
    entry->fsType = Unescaped(words[dash + 1]);
    entry->source = Unescaped(words[dash + 2]);
    entry->device = words[2];
    found = true;  // a later line is a mount on top of this one
  }
  return found;
}

bool IsKelvoMount(const MountEntry& entry) {
  return entry.fsType == kMountFsType && entry.source == kMountFsName;
}

}  // namespace KelvoTool
