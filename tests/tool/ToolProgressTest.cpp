// The progress bar: drawn on the error stream when it is a terminal (here a pseudo-terminal
// made by script), never when it is not, and never with -q. Its text, for given states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Progress.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolProgress = ToolTest;

TEST_F(ToolProgress, ABarOnATerminalOnly) {
  if (system("script -qec true /dev/null >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "script(1) cannot make a pseudo-terminal here";
  }
  MakeDemoImage("demo.img");
  const ToolResult shown = RunOnTerminal({"extract", "demo.img", "out"});
  EXPECT_EQ(shown.status, 0) << shown.out;
  // The bar is redrawn in place and ends full, with the time taken; the summary follows.
  EXPECT_NE(shown.out.find("\r100% [########################] 97.3 KiB / 97.3 KiB  "),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find(" taken"), std::string::npos);
  EXPECT_NE(shown.out.find("extracted 6 files (99593 bytes) into out"), std::string::npos);
  Remove("out");

  const ToolResult copied = RunOnTerminal({"cp", "-r", "disc", "copy"});
  EXPECT_EQ(copied.status, 0) << copied.out;
  EXPECT_NE(copied.out.find("\r100% ["), std::string::npos) << copied.out;
  Remove("copy");

  // An error line while the bar is drawn takes the bar off its line first.
  Write("copy/disc/A/KIT 1/KICK.S", "mine");
  const ToolResult kept = RunOnTerminal({"cp", "-r", "disc", "copy"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.out.find("\r\x1b[Kkelvo: already exists (use -f to replace it): " +
                          Path("copy/disc/A/KIT 1/KICK.S")),
            std::string::npos)
      << kept.out;
  Remove("copy");

  const ToolResult quiet = RunOnTerminal({"-q", "extract", "demo.img", "out"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(Tree("out"), DemoDiscTree());
  Remove("out");

  const ToolResult piped = Run({"extract", "demo.img", "out"});
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, "extracted 6 files (99593 bytes) into out\n");
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ProgressText, TheLastStateIsDrawnOnce) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    KelvoTool::Progress bar(out, true, 1000);
    bar.Advance(400);  // too soon after the start to redraw
    // Past the redraw interval (no time is asserted: waiting longer changes nothing).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    bar.Advance(600);  // drawn: the bar is full
    bar.Finish();      // ends the line, without drawing the same state again
  }
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
  std::fclose(out);
  EXPECT_EQ(Count(text, "\r"), 2u) << text;  // the start and the full bar
  EXPECT_EQ(Count(text, "100% ["), 1u) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressText, BytesOfTheTotalTheRateAndTheTimeLeft) {
  using KelvoTool::Progress;
  EXPECT_EQ(Progress::Render(0, 10485760, 0.0),
            "  0% [........................] 0 B / 10.0 MiB  0 B/s  -:-- left");
  EXPECT_EQ(Progress::Render(2621440, 10485760, 2.0),
            " 25% [######..................] 2.5 MiB / 10.0 MiB  1.2 MiB/s  0:06 left");
  EXPECT_EQ(Progress::Render(10485760, 10485760, 4.0),
            "100% [########################] 10.0 MiB / 10.0 MiB  2.5 MiB/s  0:04 taken");
  EXPECT_EQ(Progress::Render(0, 0, 0.0),
            "100% [########################] 0 B / 0 B  0 B/s  0:00 taken");
  // Three hours left at a megabyte a second.
  const std::string hours = Progress::Render(1048576, int64_t(1048576) * 10801, 1.0);
  EXPECT_EQ(hours.substr(hours.size() - 23), "1.0 MiB/s  3:00:00 left");
}

}  // namespace
}  // namespace KelvoTest
