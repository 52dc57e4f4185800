// The Windows build of kelvo, run under Wine, against this host's on the same built disc: the
// listings give the same lines, failures the same messages, and extraction the same files.
// ./run test-windows names the Windows program in KELVO_WINDOWS_TOOL; without one these cases
// are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string text = "kelvo";
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

class ToolOnWindows : public ToolTest {
 protected:
  void SetUp() override {
    if (WindowsTool() == nullptr) {
      GTEST_SKIP() << "no Windows build of kelvo named in KELVO_WINDOWS_TOOL "
                      "(./run test-windows runs these cases under Wine)";
    }
  }

  ToolResult RunOnWindows(const std::vector<std::string>& args,
                          WindowsOutput output = WindowsOutput::kText) const {
    return RunWindowsTool(args, Path(), output);
  }

  // Runs `args` with both builds; they must agree, and `succeeds` says how this host's ends.
  void ExpectSameRun(const std::vector<std::string>& args, bool succeeds,
                     WindowsOutput output) const {
    SCOPED_TRACE(Joined(args));
    const ToolResult expected = Run(args);
    const ToolResult got = RunOnWindows(args, output);
    EXPECT_EQ(expected.status == 0, succeeds) << expected.err;
    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(got.out, expected.out);
    EXPECT_EQ(got.err, expected.err);
  }
};

TEST_F(ToolOnWindows, ListingsAndReadsOfABuiltDiscAreTheSame) {
  MakeDemoImage("demo.img");
  struct Case {
    std::vector<std::string> args;
    bool succeeds;
    WindowsOutput output = WindowsOutput::kText;
  };
  const Case cases[] = {
      {{"ls", "-r", "demo.img"}, true},
      {{"ls", "-r", "demo.img/B"}, true},
      {{"--ignore-partitions", "ls", "-r", "demo.img"}, true},
      {{"du", "demo.img"}, true},
      {{"extract", "-n", "demo.img", "out"}, true},
      // Bytes as they are: a text-mode stream would turn each "\n" into "\r\n".
      {{"cat", "demo.img/B/PIANO/C3.S"}, true, WindowsOutput::kBytes},
      {{"ls", "demo.img/C"}, false},
      {{"cat", "demo.img/A/KIT 1/NONE.S"}, false},
      {{"extract", "missing.img", "out"}, false},
  };
  for (const Case& c : cases) {
    ExpectSameRun(c.args, c.succeeds, c.output);
  }
  EXPECT_FALSE(Exists("out"));
}

TEST_F(ToolOnWindows, ExtractionOfABuiltDiscGivesTheSameFiles) {
  MakeDemoImage("demo.img");
  const ToolResult here = Run({"extract", "demo.img", "here"});
  const ToolResult windows = RunOnWindows({"extract", "demo.img", "windows"});
  ASSERT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(windows.status, 0);
  EXPECT_EQ(windows.err, "");
  EXPECT_EQ(windows.out, "extracted 6 files (99593 bytes) into windows\n");
  EXPECT_EQ(here.out, "extracted 6 files (99593 bytes) into here\n");
  EXPECT_EQ(Tree("windows"), Tree("here"));
  EXPECT_EQ(Tree("windows"), DemoDiscTree());

  // One volume into a folder that holds a file of the same name already: kept on both.
  Write("windows-kit/KICK.S", "mine");
  Write("here-kit/KICK.S", "mine");
  EXPECT_EQ(RunOnWindows({"extract", "demo.img/A/KIT 1", "windows-kit"}).status, 0);
  EXPECT_EQ(Run({"extract", "demo.img/A/KIT 1", "here-kit"}).status, 0);
  EXPECT_EQ(Tree("windows-kit"), Tree("here-kit"));
  EXPECT_EQ(Contents("windows-kit/KICK.S"), "mine");
}

TEST_F(ToolOnWindows, RepeatedNamesComeOutAlike) {
  // KICK twice in KIT, and KIT twice in A: the second of each is NAME~2 on both hosts.
  const auto file = [](const char* name, const std::string& text) {
    return KelvoDisc::File(name, 'S', std::vector<uint8_t>(text.begin(), text.end()));
  };
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("KIT", {file("KICK", "one"), file("KICK", "two")}, 0));
  a.volumes.push_back(KelvoDisc::Volume("KIT", {file("KICK", "three")}, 1));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(a);
  const auto image = WriteDisc(disc);
  Write("repeated.img", FileContents(image->Path()));
  ExpectSameRun({"ls", "-r", "repeated.img"}, true, WindowsOutput::kText);
  ExpectSameRun({"ls", "-l", "repeated.img/A/KIT~2"}, true, WindowsOutput::kText);
  ExpectSameRun({"cat", "repeated.img/A/KIT/KICK~2.S"}, true, WindowsOutput::kBytes);
  const ToolResult here = Run({"extract", "repeated.img", "here"});
  const ToolResult windows = RunOnWindows({"extract", "repeated.img", "windows"});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(windows.status, 0) << windows.err;
  EXPECT_EQ(windows.out, "extracted 3 files (11 bytes) into windows\n");
  EXPECT_EQ(Tree("windows"), (TreeSnapshot{{"A/", ""},
                                           {"A/KIT/", ""},
                                           {"A/KIT/KICK.S", "one"},
                                           {"A/KIT/KICK~2.S", "two"},
                                           {"A/KIT~2/", ""},
                                           {"A/KIT~2/KICK.S", "three"}}));
  EXPECT_EQ(Tree("windows"), Tree("here"));
}

}  // namespace
}  // namespace KelvoTest
