// Killing a long extraction or a long mkdisc with each termination signal, on a terminal and
// without: SIGINT, SIGTERM and SIGHUP stop it with status 1, SIGKILL kills it; in every case
// nothing incomplete is left under any name (only whole files), and the next run completes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

struct Kill {
  int signal;
  const char* name;
};
const Kill kKills[] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGKILL, "SIGKILL"}};
const Streams kStreams[] = {Streams::kPipes, Streams::kTerminal};
// Runs that got through their work before they were seen in it are made again, this often.
constexpr int kAttempts = 8;

class ToolKill : public ToolTest {
 protected:
  // Runs `args` and signals the run once `ready` holds; a run that ended first is undone by
  // `undo` and made again.
  ToolResult KillWhen(const std::vector<std::string>& args, const Kill& kill, Streams streams,
                      const std::function<bool(pid_t)>& ready,
                      const std::function<void()>& undo) const {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      bool signalled = false;
      const ToolResult result =
          RunToolAndSignal(args, Path(), kill.signal, streams, ready, &signalled);
      if (signalled) return result;
      undo();
    }
    ADD_FAILURE() << "every run ended before it could be signalled";
    return {};
  }

  // A disc folder of 24 files of 2 MiB in two volumes: long enough to be caught in its writes.
  TreeSnapshot BigDisc() const {
    TreeSnapshot tree = {{"A/", ""}, {"A/ONE/", ""}, {"A/TWO/", ""}};
    for (int i = 0; i < 24; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "A/%s/F%02d.S", i % 2 ? "TWO" : "ONE", i);
      const std::vector<uint8_t> bytes = PatternBytes(2 << 20, uint32_t(i + 1));
      tree[name] = std::string(bytes.begin(), bytes.end());
    }
    return tree;
  }

  // Checks how a signalled run ended: stopped with its line, or killed.
  static void ExpectStopped(const ToolResult& result, const Kill& kill, Streams streams,
                            const std::string& named) {
    if (kill.signal == SIGKILL) {
      EXPECT_EQ(result.status, -1);
      return;
    }
    EXPECT_EQ(result.status, 1);
    const std::string& err = streams == Streams::kTerminal ? result.out : result.err;
    EXPECT_NE(err.find("kelvo: interrupted: " + named), std::string::npos) << err;
  }

  // Every entry below `folder` is one of `whole`, with all its bytes.
  void ExpectOnlyWholeFiles(const std::string& folder, const TreeSnapshot& whole) const {
    for (const auto& entry : Tree(folder)) {
      const auto expected = whole.find(entry.first);
      if (expected == whole.end()) {
        ADD_FAILURE() << "left behind: " << entry.first;
      } else if (expected->second != entry.second) {
        ADD_FAILURE() << "incomplete: " << entry.first;
      }
    }
  }
};

TEST_F(ToolKill, AKilledExtractionLeavesOnlyWholeFilesAndTheNextRunCompletes) {
  const TreeSnapshot disc = BigDisc();
  Lay("disc", disc);
  ASSERT_EQ(Run({"mkdisc", "-q", "disc", "big.img"}).status, 0);
  // Caught while the first volume's files are written: the second's are still to come.
  const std::string first = Path("out/A/ONE");
  for (const Streams streams : kStreams) {
    for (const Kill& kill : kKills) {
      SCOPED_TRACE(std::string(kill.name) +
                   (streams == Streams::kTerminal ? " on a terminal" : ""));
      const ToolResult killed = KillWhen(
          {"extract", "big.img", "out"}, kill, streams,
          [&](pid_t pid) { return HoldsFileBelow(pid, first); }, [&] { Remove("out"); });
      ExpectStopped(killed, kill, streams, "big.img");
      ExpectOnlyWholeFiles("out", disc);
      EXPECT_NE(Tree("out"), disc);
      const ToolResult next = Run({"-q", "extract", "big.img", "out"});
      EXPECT_EQ(next.status, 0) << next.err;
      EXPECT_EQ(Tree("out"), disc);
      Remove("out");
    }
  }
}

// Caught while the .bin of some 57 MiB is written, short of its last 12 MiB (the cue sheet,
// begun at the same time, stays far smaller than the least).
constexpr int64_t kCaughtFrom = 1 << 20;
constexpr int64_t kCaughtTo = 45 << 20;

TEST_F(ToolKill, AKilledMkdiscLeavesNoImageAndKeepsAReplacedOneWhole) {
  Lay("disc", BigDisc());
  Lay("images", {});
  Write("images/old.cue", "the old sheet");
  Write("images/old.bin", "the old sectors");
  const TreeSnapshot old = Tree("images");
  const std::string images = Path("images");
  for (const Streams streams : kStreams) {
    for (const Kill& kill : kKills) {
      for (const bool replace : {false, true}) {
        const std::string image = replace ? "images/old.cue" : "images/new.cue";
        SCOPED_TRACE(std::string(kill.name) +
                     (streams == Streams::kTerminal ? " on a terminal" : "") + " " + image);
        std::vector<std::string> args = {"mkdisc", "disc", image};
        if (replace) args.insert(args.begin() + 1, "-f");
        const ToolResult killed = KillWhen(
            args, kill, streams,
            [&](pid_t pid) { return HoldsFileBelow(pid, images, kCaughtFrom, kCaughtTo); },
            [&] {
              Remove("images");
              Lay("images", old);
            });
        ExpectStopped(killed, kill, streams, image);
        EXPECT_EQ(Tree("images"), old);
      }
    }
  }
  // The next run completes, its image whole.
  ASSERT_EQ(Run({"-q", "mkdisc", "-f", "disc", "images/old.cue"}).status, 0);
  ASSERT_EQ(Run({"-q", "extract", "images/old.cue", "out"}).status, 0);
  EXPECT_EQ(Tree("out"), Tree("disc"));
}

}  // namespace
}  // namespace KelvoTest
