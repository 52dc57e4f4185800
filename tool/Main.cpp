// kelvo: the command-line tool for host drives and sampler disc images.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Interrupt.h"
#include "Run.h"

int main(int argc, char** argv) {
  KelvoTool::CatchInterrupt();
  KelvoTool::Session session(stdout, stderr);
  int status = KelvoTool::kExitFailed;
  try {
    status = KelvoTool::RunTool(session, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "kelvo: out of memory\n");
    status = KelvoTool::kExitFailed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvo: %s\n", error.what());
    status = KelvoTool::kExitFailed;
  }
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    session.FailOutput(errno);
    status = KelvoTool::kExitFailed;
  }
  return status;
}
