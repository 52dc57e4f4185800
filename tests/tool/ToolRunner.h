// Runs the installed kelvo program as a user would: in a folder of the test's choosing, with
// its standard streams caught, or on a pseudo-terminal through script(1).
#pragma once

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

// The lines of `text` ("a\nb\n" gives a, b).
std::vector<std::string> Lines(const std::string& text);

}  // namespace KelvoTest
