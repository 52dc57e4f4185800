// kelvo watch: one line for each change the registry hears, printed as it happens, until it is
// interrupted. The changes are made through the Host API by a registry callback of the test's
// own, each one in answer to the event before, so every one of them comes while the watch waits.
#include <gtest/gtest.h>
#include <kelvo/FString.h>
#include <kelvo/FSystem.h>
#include <kelvo/Host.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "Interrupt.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolWatch = ToolTest;

constexpr char kLetter = 'P';
constexpr char kWatching[] =
    "kelvo: watching every drive letter for volumes and media that come or go, until Ctrl-C; "
    "CD-ROM drives now: ";

// The next change the test makes, after each event the registry raises.
struct Script {
  static std::vector<std::function<void()>>& Steps() {
    static std::vector<std::function<void()>> steps;
    return steps;
  }
  static size_t& Next() {
    static size_t next = 0;
    return next;
  }
  static void OnEvent(int, const char*, const char*, Kelvo::DriveType) {
    if (Next() < Steps().size()) Steps()[Next()++]();
  }
};

TEST_F(ToolWatch, PrintsEachChangeAsItHappens) {
  MakeDemoImage("demo.img", "DEMO DISC");
  Write("plain.iso", std::string(16 * 2048, '\0'));
  const std::string demo = Path("demo.img");
  const std::string plain = Path("plain.iso");
  Script::Next() = 0;
  Script::Steps() = {
      [&] { EXPECT_TRUE(Kelvo::Host::InsertDisc(kLetter, demo.c_str())); },
      [] { EXPECT_TRUE(Kelvo::Host::EjectDisc(kLetter)); },
      [&] { EXPECT_TRUE(Kelvo::Host::InsertDisc(kLetter, plain.c_str())); },
      [] { EXPECT_TRUE(Kelvo::Host::EjectDisc(kLetter)); },
      [&] { EXPECT_TRUE(Kelvo::Host::MountFolder('Q', Path().c_str())); },
      [] { EXPECT_TRUE(Kelvo::Host::Unmount('Q')); },
      [] { KelvoTool::SetInterrupted(true); },
  };
  Kelvo::FSystem* registry = Kelvo::FString::GetFileSystem();
  ASSERT_TRUE(registry->InstallCallback(&Script::OnEvent));
  // The first change waits for the watch's first dispatch.
  ASSERT_TRUE(Kelvo::Host::AddCDDrive(kLetter));
  InProcessRun run;
  EXPECT_EQ(run.Run({"watch"}), 0);
  EXPECT_TRUE(registry->RemoveCallback(&Script::OnEvent));
  EXPECT_TRUE(Kelvo::Host::Unmount(kLetter));
  Kelvo::Host::DispatchDeviceChanges();

  EXPECT_EQ(Script::Next(), Script::Steps().size());
  const std::vector<std::string> expected = {
      "new-volume P: P - cd-rom",
      "new-media P: DRUX_P \"DEMO DISC\" cd-rom",
      "remove-media P: DRUX_P \"DEMO DISC\" cd-rom",
      "new-media P: P - cd-rom",
      "remove-media P: P - cd-rom",
      "new-volume Q: Q - fixed",
      "remove-volume Q: Q - fixed",
  };
  EXPECT_EQ(Lines(InProcessRun::Text(run.out)), expected);
  // Said before the first change: drive P: waited for that first dispatch.
  EXPECT_EQ(InProcessRun::Text(run.err), kWatching + std::string("none\n"));
}

TEST_F(ToolWatch, RunsUntilInterrupted) {
  if (access("/proc/self/syscall", R_OK) != 0) {
    GTEST_SKIP() << "no /proc syscall file here to see the program waiting";
  }
  // Interrupted only once it waits for a change: it must not end by itself.
  bool waited = false;
  const ToolResult result = RunToolAndInterrupt({"watch"}, Path(), [&](pid_t pid) {
    waited = WaitsInSystemCall(pid, SYS_ppoll);
    return waited;
  });
  EXPECT_TRUE(waited) << "the program ended before it was interrupted";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  // Nothing happened, but the watch said what it waits for, once, and with a drive of --cd too.
  EXPECT_EQ(result.err.rfind(kWatching, 0), 0u) << result.err;
  EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
  MakeDemoImage("demo.img");
  const ToolResult withDrive =
      RunToolAndInterrupt({"--cd", "S=demo.img", "watch"}, Path(),
                          [&](pid_t pid) { return WaitsInSystemCall(pid, SYS_ppoll); });
  EXPECT_EQ(withDrive.status, 0);
  EXPECT_NE(withDrive.err.find(" S:"), std::string::npos) << withDrive.err;
}

TEST_F(ToolWatch, TakesNoOperands) {
  const ToolResult result = Run({"watch", "D:"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("too many operands for watch"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace KelvoTest
