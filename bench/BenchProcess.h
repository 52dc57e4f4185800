// Running the programs a benchmark compares against (cp, rsync, mount helpers) and waiting for
// them, without a shell between: each argument reaches the program as it stands.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace KelvoBench {

// Runs `argv` with its standard output sent to `out` (a file path); its exit status, or -1
// when it could not be started or did not exit.
inline int RunProgram(const std::vector<std::string>& argv, const char* out = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool Succeeds(const std::vector<std::string>& argv) { return RunProgram(argv) == 0; }

}  // namespace KelvoBench
