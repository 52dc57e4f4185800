// Child processes for the tool tests: posix_spawn with pipes, read together with poll so that
// neither stream can fill up and stall the program.
#include "tool/ToolRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

extern char** environ;

namespace KelvoTest {

namespace {

// Reads what `fd` holds now onto `into`, without waiting for more.
void Drain(int fd, std::string* into) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) into->append(buffer, size_t(n));
  }
}

// How long a run's streams are read.
enum class Until {
  kStreamsClose,  // until nothing holds them open any more
  kExit,          // until the program exits: Wine's helper processes, which outlive it, hold
                  // its streams too
};

// Spawns `argv` in `folder` and collects both streams until it exits; `started`, when given,
// is called with the child's id first.
ToolResult Spawn(const std::vector<std::string>& argv, const std::string& folder,
                 Until until = Until::kStreamsClose,
                 const std::function<void(pid_t)>& started = {}) {
  ToolResult result;
  int out[2];
  int err[2];
  // Close-on-exec, so that only the program's standard streams hold the write ends: a program
  // that leaves a daemon behind (kelvo mount) must not keep the streams open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << errno;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << spawned;
    close(out[0]);
    close(err[0]);
    return result;
  }
  if (started) started(pid);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  int status = 0;
  bool exited = false;
  while (open > 0) {
    if (until == Until::kExit && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0) Drain(fds[i].fd, into[i]);
      }
      break;
    }
    // Woken now and then to see whether the program has exited.
    if (poll(fds, 2, until == Until::kExit ? 20 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd >= 0) close(fds[i].fd);
  }
  while (!exited && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Whether child `pid` has not ended yet; it is left to be waited for.
bool Running(pid_t pid) {
  siginfo_t info;
  info.si_pid = 0;
  return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// `text` quoted for sh.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

const char* InstalledTool() { return KELVO_INSTALLED_TOOL; }

ToolResult RunTool(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> argv = {InstalledTool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv, folder);
}

ToolResult RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder) {
  std::string command = Quoted(InstalledTool());
  for (const std::string& arg : args) command += " " + Quoted(arg);
  // -e: the program's own exit status; the typescript goes nowhere.
  return Spawn({"script", "-qec", command, "/dev/null"}, folder);
}

ToolResult RunToolAndInterrupt(const std::vector<std::string>& args, const std::string& folder,
                               const std::function<bool(pid_t)>& ready) {
  std::vector<std::string> argv = {InstalledTool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Spawn(argv, folder, Until::kStreamsClose, [&](pid_t pid) {
    // Until the program is ready or has ended (its status then says how).
    while (!ready(pid) && Running(pid)) usleep(1000);
    kill(pid, SIGINT);
  });
}

namespace {

// The state letter of process `pid` (R, S, T...), from its /proc stat; 0 when it is gone.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t name = line.rfind(')');
  return name == std::string::npos || name + 2 >= line.size() ? 0 : line[name + 2];
}

// Stops `pid` at a moment `ready` holds, signals it there and lets it go on; false when it
// ended first.
bool SignalWhenReady(pid_t pid, int signal, const std::function<bool(pid_t)>& ready) {
  for (;;) {
    while (!ready(pid) && Running(pid)) usleep(1000);
    if (!Running(pid)) return false;
    kill(pid, SIGSTOP);
    while (StateOf(pid) != 'T' && Running(pid)) usleep(1000);
    if (ready(pid)) break;
    kill(pid, SIGCONT);  // it moved on just before the stop: wait for the next chance
  }
  kill(pid, signal);
  kill(pid, SIGCONT);
  return true;
}

// Runs `argv` in `folder` on a new pseudo-terminal, its controlling terminal, and reads the
// terminal until the program's side is closed.
ToolResult SpawnOnTerminal(const std::vector<std::string>& argv, const std::string& folder,
                           const std::function<void(pid_t)>& started) {
  ToolResult result;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << errno;
    if (master >= 0) close(master);
    return result;
  }
  const std::string slave = ptsname(master);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int terminal = open(slave.c_str(), O_RDWR);
    if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0 || chdir(folder.c_str()) != 0)
      _exit(127);
    for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
    if (terminal > 2) close(terminal);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << errno;
    close(master);
    return result;
  }
  started(pid);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // EIO once the program's side has no one left
    }
  }
  close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

ToolResult RunToolAndSignal(const std::vector<std::string>& args, const std::string& folder,
                            int signal, Streams streams, const std::function<bool(pid_t)>& ready,
                            bool* signalled) {
  std::vector<std::string> argv = {InstalledTool()};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto send = [&](pid_t pid) { *signalled = SignalWhenReady(pid, signal, ready); };
  return streams == Streams::kTerminal ? SpawnOnTerminal(argv, folder, send)
                                       : Spawn(argv, folder, Until::kStreamsClose, send);
}

bool HoldsFileBelow(pid_t pid, const std::string& folder, int64_t least, int64_t most) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool holds = false;
  while (const struct dirent* entry = readdir(dir)) {
    char target[4096];
    const ssize_t n = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, size_t(n));
    struct stat status;
    // The descriptor's entry leads to the file also when it has no name.
    if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/' && stat((fds + "/" + entry->d_name).c_str(), &status) == 0 &&
        S_ISREG(status.st_mode) && status.st_size >= least && status.st_size <= most) {
      holds = true;
      break;
    }
  }
  closedir(dir);
  return holds;
}

bool CatchesInterrupt(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & 0x2) != 0;
  }
  return false;
}

bool WaitsInSystemCall(pid_t pid, long number) {
  std::ifstream calls("/proc/" + std::to_string(pid) + "/syscall");
  long current = -1;
  return bool(calls >> current) && current == number;
}

const char* WindowsTool() {
  const char* tool = std::getenv("KELVO_WINDOWS_TOOL");
  return tool != nullptr && tool[0] != '\0' ? tool : nullptr;
}

namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') lines += text[i];
  }
  return lines;
}

}  // namespace

ToolResult RunWindowsTool(const std::vector<std::string>& args, const std::string& folder,
                          WindowsOutput output) {
  // Wine's debugging channels would write on the program's error stream.
  setenv("WINEDEBUG", "-all", 0);
  std::vector<std::string> argv = {"wine", WindowsTool() != nullptr ? WindowsTool() : "kelvo.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  ToolResult result = Spawn(argv, folder, Until::kExit);
  if (output == WindowsOutput::kText) result.out = WithoutCarriageReturns(result.out);
  std::string err;
  for (const std::string& line : Lines(WithoutCarriageReturns(result.err))) {
    if (line.compare(0, 6, "wine: ") != 0) err += line + "\n";
  }
  result.err = err;
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace KelvoTest
