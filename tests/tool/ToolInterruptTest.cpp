// Ctrl-C: SIGINT sent to the program while it works stops it cleanly, and a raised stop flag
// makes a paste or a tree copy stop at its next file with nothing half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Interrupt.h"
#include "Run.h"
#include "Session.h"
#include "tool/ToolFixture.h"

extern char** environ;

namespace KelvoTest {
namespace {

// Whether process `pid` catches SIGINT yet (bit 1 of SigCgt in its status).
bool CatchesInterrupt(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) & 0x2) != 0;
  }
  return false;
}

// A run of the tool inside this process, its streams in files of its own.
struct InProcess {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ~InProcess() {
    std::fclose(out);
    std::fclose(err);
    KelvoTool::SetInterrupted(false);
  }
  static std::string Text(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += char(c);
    return text;
  }
  int Run(const std::vector<std::string>& args) {
    KelvoTool::Session session(out, err);
    return KelvoTool::RunTool(session, args);
  }
};

using ToolInterrupt = ToolTest;

TEST_F(ToolInterrupt, SigintStopsTheProgramAtItsNextPiece) {
  if (access("/proc/self/status", R_OK) != 0) {
    GTEST_SKIP() << "no /proc here to see when the program catches SIGINT";
  }
  // Far more than a pipe holds: the program is still writing when the signal comes.
  Write("big.bin", std::string(8 << 20, 'x'));
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  posix_spawn_file_actions_addchdir_np(&actions, Path().c_str());
  std::vector<std::string> argv = {InstalledTool(), "cat", "big.bin"};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(&arg[0]);
  args.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  while (!CatchesInterrupt(pid)) usleep(1000);
  ASSERT_EQ(kill(pid, SIGINT), 0);

  std::string written;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, size_t(n));
  std::string said;
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(out[0]);
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said, "kelvo: interrupted: big.bin\n");
  EXPECT_LT(written.size(), size_t(8 << 20));
  EXPECT_EQ(written, std::string(written.size(), 'x'));
}

TEST_F(ToolInterrupt, AStoppedExtractionOrCopyLeavesNothingHalfWritten) {
  MakeDemoImage("demo.img");
  {
    InProcess run;
    KelvoTool::SetInterrupted(true);
    EXPECT_EQ(run.Run({"-q", "extract", Path("demo.img"), Path("out")}), 1);
    EXPECT_EQ(InProcess::Text(run.err), "kelvo: interrupted: " + Path("demo.img") + "\n");
    EXPECT_EQ(Tree("out"), TreeSnapshot{});
  }
  {
    InProcess run;
    KelvoTool::SetInterrupted(true);
    EXPECT_EQ(run.Run({"cp", "-r", Path("disc"), Path("copy")}), 1);
    EXPECT_EQ(InProcess::Text(run.err), "kelvo: interrupted: " + Path("disc") + "\n");
    EXPECT_EQ(Tree("copy"), TreeSnapshot{});
  }
  // Without the flag the same runs go through.
  InProcess run;
  EXPECT_EQ(run.Run({"-q", "extract", Path("demo.img"), Path("out")}), 0);
  EXPECT_EQ(Tree("out"), DemoDiscTree());
}

}  // namespace
}  // namespace KelvoTest
