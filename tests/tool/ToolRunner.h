// Runs the installed kelvo program as a user would: in a folder of the test's choosing, with
// its standard streams caught, or on a pseudo-terminal through script(1).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KelvoTest {

struct ToolResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// The installed program (ctest installs the build into a prefix of its own first).
const char* InstalledTool();

// Runs the program with `args` in the current folder `folder`, standard input empty.
ToolResult RunTool(const std::vector<std::string>& args, const std::string& folder);
// The same on a pseudo-terminal: both streams go to the terminal, whose output is `out`.
ToolResult RunToolOnTerminal(const std::vector<std::string>& args, const std::string& folder);

// Runs the program with `args` in `folder` and sends it SIGINT once `ready` (asked again and
// again with its process id) answers true, or at once should it end first.
ToolResult RunToolAndInterrupt(const std::vector<std::string>& args, const std::string& folder,
                               const std::function<bool(pid_t)>& ready);
// Where a signalled run's standard streams go.
enum class Streams {
  kPipes,     // pipes, read into `out` and `err`
  kTerminal,  // a pseudo-terminal of its own (its controlling terminal), read into `out`
};
// Runs the program with `args` in `folder` until `ready` (asked again and again with its
// process id) answers true, then stops it (SIGSTOP), sends it `signal` while `ready` still holds
// and lets it go on, so the signal comes at that point of the work. `signalled` says whether
// it was: on a busy machine the program may get through the work before it is seen in it.
ToolResult RunToolAndSignal(const std::vector<std::string>& args, const std::string& folder,
                            int signal, Streams streams, const std::function<bool(pid_t)>& ready,
                            bool* signalled);
// Whether process `pid` holds a file open somewhere below the folder `folder` (a file of
// `least` to `most` bytes, where given).
bool HoldsFileBelow(pid_t pid, const std::string& folder, int64_t least = 0,
                    int64_t most = INT64_MAX);
// Whether process `pid` catches SIGINT yet (bit 1 of SigCgt in its /proc status).
bool CatchesInterrupt(pid_t pid);
// Whether process `pid` sleeps in system call `number` (from its /proc syscall file).
bool WaitsInSystemCall(pid_t pid, long number);
// The Windows build of the program that KELVO_WINDOWS_TOOL names, or null when none is named.
const char* WindowsTool();
// How the Windows program's standard output is read.
enum class WindowsOutput {
  kText,   // lines: the "\r\n" of Windows' text mode becomes "\n"
  kBytes,  // as it stands
};
// Runs it under Wine as RunTool runs this host's. Wine's own notes on the host ("wine: ...")
// are left out of `err`, whose lines end in "\n".
ToolResult RunWindowsTool(const std::vector<std::string>& args, const std::string& folder,
                          WindowsOutput output = WindowsOutput::kText);

// The lines of `text` ("a\nb\n" gives a, b).
std::vector<std::string> Lines(const std::string& text);

}  // namespace KelvoTest
