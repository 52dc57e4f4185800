// Ctrl-C: SIGINT sent to the program while it works stops it cleanly, and a raised stop flag
// makes a paste or a tree copy stop at its next file with nothing half-written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Interrupt.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolInterrupt = ToolTest;

TEST_F(ToolInterrupt, SigintStopsTheProgramAtItsNextPiece) {
  if (access("/proc/self/status", R_OK) != 0) {
    GTEST_SKIP() << "no /proc here to see when the program catches SIGINT";
  }
  // Far more than a pipe holds: the program is still writing when the signal comes.
  Write("big.bin", std::string(8 << 20, 'x'));
  // Read only once the signal is sent: the program fills the pipe and waits in its write.
  const ToolResult result = RunToolAndInterrupt({"cat", "big.bin"}, Path(), CatchesInterrupt);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "kelvo: interrupted: big.bin\n");
  EXPECT_LT(result.out.size(), size_t(8 << 20));
  EXPECT_EQ(result.out, std::string(result.out.size(), 'x'));
}

TEST_F(ToolInterrupt, AStoppedExtractionOrCopyLeavesNothingHalfWritten) {
  MakeDemoImage("demo.img");
  {
    InProcessRun run;
    KelvoTool::SetInterrupted(true);
    EXPECT_EQ(run.Run({"-q", "extract", Path("demo.img"), Path("out")}), 1);
    EXPECT_EQ(InProcessRun::Text(run.err), "kelvo: interrupted: " + Path("demo.img") + "\n");
    EXPECT_EQ(Tree("out"), TreeSnapshot{});
  }
  {
    InProcessRun run;
    KelvoTool::SetInterrupted(true);
    EXPECT_EQ(run.Run({"cp", "-r", Path("disc"), Path("copy")}), 1);
    EXPECT_EQ(InProcessRun::Text(run.err), "kelvo: interrupted: " + Path("disc") + "\n");
    EXPECT_EQ(Tree("copy"), TreeSnapshot{});
  }
  // Without the flag the same runs go through.
  InProcessRun run;
  EXPECT_EQ(run.Run({"-q", "extract", Path("demo.img"), Path("out")}), 0);
  EXPECT_EQ(Tree("out"), DemoDiscTree());
}

}  // namespace
}  // namespace KelvoTest
