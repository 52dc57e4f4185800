// Pastes of a small tree under injected faults: every system call the host layer makes fails
// in turn, call 1, 2, ... of it, with each error, until a paste no longer reaches the fault.
// After every run each source file is whole where it was or whole at its destination, no
// destination file is half-written, and an existing destination is untouched or replaced.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "clipboard/TreeSnapshot.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "support/ImageDrive.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoTest::Snapshot;
using KelvoTest::SyscallPatch;
using KelvoTest::TempDrive;
using KelvoTest::TreeSnapshot;

namespace {

// Beyond this many calls of one entry a paste of the small tree is taken to loop.
constexpr int kMostCalls = 400;
constexpr int kErrors[] = {ENOSPC, EIO, EXDEV, EACCES, EINTR};

// A host tree, pasted into a folder holding a file it replaces and a read-only one it keeps.
const TreeSnapshot kHostSource = {
    {"a.wav", "alpha"},          {"Kits/", ""},     {"Kits/kick.wav", std::string(70000, 'k')},
    {"Kits/snare.wav", "crack"}, {"Kits/Sub/", ""}, {"Kits/Sub/hat.wav", "tss"},
};
const TreeSnapshot kHostDestination = {
    {"a.wav", "old alpha"},
    {"Kits/", ""},
    {"Kits/snare.wav", "old crack"},
};

// A disc, extracted likewise.
KelvoDisc::Disc SmallDisc() {
  return KelvoTest::OneVolumeDisc(
      "VOL", {KelvoDisc::File("KICK", 'S', std::vector<uint8_t>(70000, 'k')),
              KelvoDisc::File("SNARE", 'S', std::vector<uint8_t>{'c', 'r', 'a', 'c', 'k'})});
}
const TreeSnapshot kDiscSource = {
    {"A/", ""},
    {"A/VOL/", ""},
    {"A/VOL/KICK.S", std::string(70000, 'k')},
    {"A/VOL/SNARE.S", "crack"},
};
const TreeSnapshot kDiscDestination = {
    {"A/", ""},
    {"A/VOL/", ""},
    {"A/VOL/KICK.S", "old kick"},
    {"A/VOL/SNARE.S", "old crack"},
};

struct Scene {
  const char* name;
  bool fromDisc;
  bool cut;
  const TreeSnapshot* source;
  const TreeSnapshot* destination;
  const char* readOnly;  // the destination file that is kept
};
const Scene kScenes[] = {
    {"copy", false, false, &kHostSource, &kHostDestination, "Kits/snare.wav"},
    {"cut", false, true, &kHostSource, &kHostDestination, "Kits/snare.wav"},
    {"copy from a disc", true, false, &kDiscSource, &kDiscDestination, "A/VOL/SNARE.S"},
};

// Which of the kernel's copy paths are taken away, so that the sweep reaches the next one.
enum class Fallback { kNone, kNoOwnPipe, kNoCopyRange, kNoKernelCopy };

ssize_t NoCopyRange(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = EXDEV;
  return -1;
}
ssize_t NoSendfile(int, int, off_t*, size_t) {
  errno = EINVAL;
  return -1;
}
// A copy through a pipe of the library's own is a kernel copy too: without it the fallbacks
// are reached on every file system.
ssize_t NoSplice(int, loff_t*, int, loff_t*, size_t, unsigned) {
  errno = EINVAL;
  return -1;
}

class PasteFaults : public ::testing::Test {
 protected:
  void Lay(const std::string& folder, const TreeSnapshot& entries) const {
    tree.MakeFolder(folder);
    for (const auto& entry : entries) {
      if (entry.first.back() == '/') {
        tree.MakeFolder(folder + entry.first);
      } else {
        std::ofstream(tree.Path(folder + entry.first), std::ios::binary) << entry.second;
      }
    }
  }
  void Reset(const Scene& scene) const {
    tree.Remove("src");
    tree.Remove("dst");
    if (!scene.fromDisc) Lay("src/", *scene.source);
    Lay("dst/", *scene.destination);
    tree.MakeReadOnly(std::string("dst/") + scene.readOnly);
  }

  // The wholeness rules, after a paste that may have failed anywhere.
  void CheckWhole(const Scene& scene) const {
    const TreeSnapshot& before = *scene.source;
    const TreeSnapshot& old = *scene.destination;
    const TreeSnapshot source = scene.fromDisc ? before : Snapshot(tree.Path("src"));
    const TreeSnapshot destination = Snapshot(tree.Path("dst"));
    for (const auto& entry : before) {
      if (entry.first.back() == '/') continue;
      const auto here = source.find(entry.first);
      const auto there = destination.find(entry.first);
      const bool wholeHere = here != source.end() && here->second == entry.second;
      const bool wholeThere = there != destination.end() && there->second == entry.second;
      EXPECT_TRUE(wholeHere || (scene.cut && wholeThere)) << entry.first << " was lost";
    }
    for (const auto& entry : source) {
      EXPECT_EQ(before.count(entry.first), 1u) << "src/" << entry.first << " appeared";
      if (before.count(entry.first)) {
        EXPECT_EQ(entry.second, before.at(entry.first)) << "src/" << entry.first;
      }
    }
    for (const auto& entry : destination) {
      const auto copied = before.find(entry.first);
      const auto kept = old.find(entry.first);
      const bool fromSource = copied != before.end() && copied->second == entry.second;
      const bool untouched = kept != old.end() && kept->second == entry.second;
      EXPECT_TRUE(fromSource || untouched) << "dst/" << entry.first << " is not whole";
    }
    for (const auto& entry : old) {
      EXPECT_EQ(destination.count(entry.first), 1u) << "dst/" << entry.first << " was lost";
    }
    EXPECT_EQ(destination.at(scene.readOnly), old.at(scene.readOnly)) << "a read-only file stays";
  }

  // What a paste without faults gives.
  void CheckComplete(const Scene& scene) const {
    TreeSnapshot pasted = *scene.source;
    pasted[scene.readOnly] = scene.destination->at(scene.readOnly);
    EXPECT_EQ(Snapshot(tree.Path("dst")), pasted);
    if (scene.fromDisc) return;
    TreeSnapshot left = *scene.source;
    if (scene.cut) {
      // Only the file the read-only destination kept stays, with its folder.
      left = {{"Kits/", ""}, {"Kits/snare.wav", "crack"}};
    }
    EXPECT_EQ(Snapshot(tree.Path("src")), left);
  }

  // Fails call n of `Entry`, n = 1, 2, ..., with every error, in every scene.
  template <auto Entry>
  void Sweep(const char* entry, Fallback fallback = Fallback::kNone) {
    KelvoTest::ImageDrive disc(SmallDisc());
    bool everFired = false;
    for (const Scene& scene : kScenes) {
      for (int error : kErrors) {
        int n = 1;
        for (; n <= kMostCalls; ++n) {
          SCOPED_TRACE(std::string(entry) + " call " + std::to_string(n) + " fails with " +
                       std::strerror(error) + ", " + scene.name);
          Reset(scene);
          FString source(scene.fromDisc ? disc.Path().c_str() : tree.Host("src/").c_str());
          ASSERT_TRUE(scene.cut ? source.Cut(7, "*", nullptr, 0) : source.Copy(7, "*", nullptr, 0));
          bool fired = false;
          {
            std::optional<SyscallPatch<&Sys::Table::copy_file_range>> noCopyRange;
            std::optional<SyscallPatch<&Sys::Table::sendfile>> noSendfile;
            std::optional<SyscallPatch<&Sys::Table::splice>> noSplice;
            if (fallback != Fallback::kNone) noSplice.emplace(&NoSplice);
            if (fallback != Fallback::kNone && fallback != Fallback::kNoOwnPipe) {
              noCopyRange.emplace(&NoCopyRange);
            }
            if (fallback == Fallback::kNoKernelCopy) noSendfile.emplace(&NoSendfile);
            auto fault = SyscallPatch<Entry>::Fail(n, error);
            EXPECT_TRUE(source.Paste(FString(tree.Host("dst/").c_str()), nullptr, 0));
            fired = fault.Fired();
          }
          everFired = everFired || fired;
          CheckWhole(scene);
          if (!fired) {
            CheckComplete(scene);
            break;
          }
          if (HasFailure()) return;
        }
        EXPECT_LE(n, kMostCalls) << entry << " is called without end";
      }
    }
    // A sweep of a call no scene makes would test nothing.
    EXPECT_TRUE(everFired) << entry << " is never called";
  }

  TempDrive tree;
};

#define KELVO_SWEEP(entry) \
  TEST_F(PasteFaults, entry) { Sweep<&Sys::Table::entry>(#entry); }

KELVO_SWEEP(open)
KELVO_SWEEP(close)
KELVO_SWEEP(write)
KELVO_SWEEP(fstat)
KELVO_SWEEP(fstatat)
KELVO_SWEEP(statx)
KELVO_SWEEP(renameat2)
KELVO_SWEEP(linkat)
KELVO_SWEEP(splice)
KELVO_SWEEP(fallocate)
KELVO_SWEEP(futimens)
KELVO_SWEEP(fcntl)
KELVO_SWEEP(flock)
KELVO_SWEEP(openat)
KELVO_SWEEP(openat2)
KELVO_SWEEP(mkdirat)
KELVO_SWEEP(unlinkat)
// The disc's reads, inside the CD access module.
KELVO_SWEEP(pread)
KELVO_SWEEP(preadv2)

TEST_F(PasteFaults, copy_file_rangeWithoutOwnPipe) {
  Sweep<&Sys::Table::copy_file_range>("copy_file_range", Fallback::kNoOwnPipe);
}
TEST_F(PasteFaults, sendfileWithoutCopyRange) {
  Sweep<&Sys::Table::sendfile>("sendfile", Fallback::kNoCopyRange);
}
TEST_F(PasteFaults, readWithoutKernelCopy) {
  Sweep<&Sys::Table::read>("read", Fallback::kNoKernelCopy);
}
TEST_F(PasteFaults, writeWithoutKernelCopy) {
  Sweep<&Sys::Table::write>("write", Fallback::kNoKernelCopy);
}

}  // namespace
