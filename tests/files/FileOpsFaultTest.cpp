// Copy2, Delete(true) and Move2 under faults: every system call failed in turn with ENOSPC,
// EIO, EXDEV, EACCES and EINTR, a real disk that fills up, read-only destinations and a sampler
// disc whose chain breaks. Every source stays whole (or is whole at its destination), no
// destination file is half-written, an old one is untouched or wholly replaced, and nothing is
// left beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/FCutCopyParams.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"
#include "support/FaultSweep.h"
#include "support/FileChecks.h"
#include "support/ImageDrive.h"
#include "support/SmallTmpfs.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::Bytes;
using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::NamesIn;
using KelvoTest::SameBytes;
using KelvoTest::SweepRun;
using KelvoTest::TempDrive;

// Every file below `root`, by relative path, with its contents; folders end with "/".
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = std::filesystem::relative(it->path(), root).string();
    if (it->is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = Contents(it->path().string());
    }
  }
  return files;
}

// The same names with the same bytes; a failure names what differs, not the bytes.
::testing::AssertionResult SameTree(const std::map<std::string, std::string>& actual,
                                    const std::map<std::string, std::string>& expected) {
  for (const auto& file : expected) {
    const auto found = actual.find(file.first);
    if (found == actual.end()) return ::testing::AssertionFailure() << file.first << " is missing";
    const ::testing::AssertionResult same = SameBytes(found->second, file.second);
    if (!same) return ::testing::AssertionFailure() << file.first << ": " << same.message();
  }
  for (const auto& file : actual) {
    if (!expected.count(file.first)) {
      return ::testing::AssertionFailure() << file.first << " should not be there";
    }
  }
  return ::testing::AssertionSuccess();
}

class FileOpsFaultTest : public ::testing::Test {
 protected:
  // A source tree, and a destination holding an old version of one of its files.
  void LayOut() {
    for (const char* folder : {"Src", "Out"}) {
      std::filesystem::remove_all(drive.Path(folder));
    }
    for (const auto& file : sourceFiles) {
      if (file.first.back() == '/') {
        drive.MakeFolder("Src/" + file.first);
      } else {
        drive.WriteFile("Src/" + file.first, file.second);
      }
    }
    drive.WriteFile("Out/Kits/b.wav", "old b");
  }

  // The destination holds nothing but whole files, each the old or the new version.
  void ExpectNothingHalfWritten() const {
    for (const auto& file : FilesBelow(drive.Path("Out"))) {
      SCOPED_TRACE(file.first);
      const auto source = sourceFiles.find(file.first);
      ASSERT_NE(source, sourceFiles.end()) << "left behind";
      EXPECT_TRUE(file.second == source->second || file.second == "old b")
          << file.second.size() << " bytes";
    }
  }

  const std::map<std::string, std::string> sourceFiles = {{"a.wav", Bytes(70000, 1)},
                                                          {"Kits/", ""},
                                                          {"Kits/b.wav", Bytes(3000, 2)},
                                                          {"Kits/Deep/", ""},
                                                          {"Kits/Deep/c.wav", Bytes(10, 3)}};
  TempDrive drive;
};

TEST_F(FileOpsFaultTest, AFolderCopyUnderFaults) {
  const FString source(drive.Host("Src\\").c_str());
  const FString destination(drive.Host("Out\\").c_str());
  const int reached = KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(), [&] { LayOut(); },
      [&] {
        FSCopyInfo info;
        info.flags = kCopyReplace;
        return source.Copy2(destination, &info);
      },
      [&](const SweepRun& run) {
        EXPECT_TRUE(SameTree(FilesBelow(drive.Path("Src")), sourceFiles));
        ExpectNothingHalfWritten();
        if (run.result) {
          EXPECT_TRUE(SameTree(FilesBelow(drive.Path("Out")), sourceFiles));
        }
      });
  EXPECT_GT(reached, 50);
}

TEST_F(FileOpsFaultTest, ATreeDeleteUnderFaults) {
  drive.WriteFile("beside.wav", "beside");
  const FString tree(drive.Host("Src\\").c_str());
  KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(), [&] { LayOut(); },
      [&] { return tree.Delete(true); },
      [&](const SweepRun& run) {
        // What stays is whole; what is outside the tree is never touched.
        for (const auto& file : FilesBelow(drive.Path("Src"))) {
          SCOPED_TRACE(file.first);
          EXPECT_TRUE(SameBytes(file.second, sourceFiles.at(file.first)));
        }
        EXPECT_EQ(Contents(drive.Path("beside.wav")), "beside");
        EXPECT_EQ(Contents(drive.Path("Out/Kits/b.wav")), "old b");
        EXPECT_EQ(Exists(drive.Path("Src")), !run.result);
      });
}

TEST_F(FileOpsFaultTest, AMoveAcrossDrivesUnderFaults) {
  TempDrive other;
  const FString source(drive.Host("Src\\a.wav").c_str());
  const FString destination(other.Host("moved.wav").c_str());
  KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(),
      [&] {
        LayOut();
        std::filesystem::remove(other.Path("moved.wav"));
      },
      [&] { return source.Move2(destination); },
      [&](const SweepRun& run) {
        const bool atSource = Exists(drive.Path("Src/a.wav"));
        const bool atTarget = Exists(other.Path("moved.wav"));
        EXPECT_TRUE(atSource || atTarget);
        if (atSource) {
          EXPECT_TRUE(SameBytes(Contents(drive.Path("Src/a.wav")), sourceFiles.at("a.wav")));
        }
        if (atTarget) {
          EXPECT_TRUE(SameBytes(Contents(other.Path("moved.wav")), sourceFiles.at("a.wav")));
        }
        EXPECT_EQ(run.result, atTarget && !atSource);
        EXPECT_EQ(NamesIn(other.Path()).size(), atTarget ? 1u : 0u);
      });
}

TEST_F(FileOpsFaultTest, ASamplerCopyUnderFaults) {
  const std::string longBytes = Bytes(30000, 9);
  KelvoTest::ImageDrive disc(KelvoTest::OneVolumeDisc(
      "VOLUME", {KelvoDisc::File("LONG", 'S', KelvoTest::PatternBytes(30000, 9))}));
  const FString source(disc.Path("A/VOLUME/LONG.S").c_str());
  const FString destination(drive.Host("Out\\Kits\\b.wav").c_str());
  KelvoTest::Sweep(
      KelvoTest::FileCallPoints(), KelvoTest::SweepErrors(), [&] { LayOut(); },
      [&] { return source.Copy2(destination, nullptr); },
      [&](const SweepRun& run) {
        const std::string now = Contents(drive.Path("Out/Kits/b.wav"));
        EXPECT_TRUE(now == "old b" || now == longBytes) << now.size() << " bytes";
        EXPECT_EQ(now == longBytes, run.result);
        EXPECT_EQ(NamesIn(drive.Path("Out/Kits")), std::set<std::string>{"b.wav"});
      });
}

TEST_F(FileOpsFaultTest, ReadOnlyDestinationsTakeNothing) {
  LayOut();
  drive.MakeFolder("Frozen");
  ASSERT_EQ(::chmod(drive.Path("Frozen").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(drive.Path("Out/Kits/b.wav").c_str(), 0444), 0);
  FSCopyInfo replace;
  replace.flags = kCopyReplace;
  EXPECT_FALSE(FString(drive.Host("Src\\").c_str())
                   .Copy2(FString(drive.Host("Frozen\\").c_str()), &replace));
  EXPECT_TRUE(NamesIn(drive.Path("Frozen")).empty());
  EXPECT_FALSE(
      FString(drive.Host("Src\\").c_str()).Copy2(FString(drive.Host("Out\\").c_str()), &replace));
  EXPECT_EQ(Contents(drive.Path("Out/Kits/b.wav")), "old b");
  ExpectNothingHalfWritten();
  // Everything else arrived.
  std::map<std::string, std::string> expected = sourceFiles;
  expected["Kits/b.wav"] = "old b";
  EXPECT_TRUE(SameTree(FilesBelow(drive.Path("Out")), expected));
  // The caller hears why: the read-only file was not replaced.
  errno = 0;
  EXPECT_FALSE(FString(drive.Host("Src\\Kits\\b.wav").c_str())
                   .Copy2(FString(drive.Host("Out\\Kits\\b.wav").c_str()), &replace));
  EXPECT_EQ(errno, EACCES);
  ::chmod(drive.Path("Frozen").c_str(), 0755);
}

// What a folder copy's callback hears with kCopyReportFailures: each failed entry, with the
// host's error.
struct FailureLog {
  FSCopyInfo info;  // first: the callback finds the log from the record
  std::vector<std::pair<std::string, int>> failed;
  bool stopAtFailure = false;
};

int32_t LogFailures(FSCopyInfo* info, const FString*, const FString* destination) {
  FailureLog* log = reinterpret_cast<FailureLog*>(info);
  if (info->failure == 0) return kCopyEntry;
  char* name = destination->GetFile(true);
  log->failed.emplace_back(name != nullptr && *name != '\0' ? name : "(folder)", info->failure);
  std::free(name);
  return log->stopAtFailure ? kCopyStop : kCopyEntry;
}

class FullDiskTest : public FileOpsFaultTest {
 protected:
  void SetUp() override {
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  }
  KelvoTest::SmallTmpfs disk{128 * 1024};
};

TEST_F(FullDiskTest, ATreeThatDoesNotFitArrivesInWholeFilesOnly) {
  LayOut();
  drive.WriteFile("Src/Kits/big.wav", Bytes(200 * 1024, 4));
  EXPECT_FALSE(
      FString(drive.Host("Src\\").c_str()).Copy2(FString(disk.Host("Out\\").c_str()), nullptr));
  const std::map<std::string, std::string> arrived = FilesBelow(disk.Path("Out"));
  EXPECT_FALSE(arrived.count("Kits/big.wav"));
  for (const auto& file : arrived) {
    SCOPED_TRACE(file.first);
    EXPECT_TRUE(SameBytes(file.second, Contents(drive.Path("Src/" + file.first))));
  }
  EXPECT_EQ(arrived.count("Kits/Deep/c.wav"), 1u);  // the walk went on past the failure
}

TEST_F(FullDiskTest, EachFailedEntryIsToldWithItsErrorAndTheCallerMayStop) {
  LayOut();
  drive.WriteFile("Src/Kits/big.wav", Bytes(200 * 1024, 4));
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopping" : "going on");
    std::filesystem::remove_all(disk.Path("Out"));
    FailureLog log;
    log.info.callback = LogFailures;
    log.info.flags = kCopyReportFailures;
    log.stopAtFailure = stop;
    EXPECT_FALSE(
        FString(drive.Host("Src\\").c_str()).Copy2(FString(disk.Host("Out\\").c_str()), &log.info));
    ASSERT_FALSE(log.failed.empty());
    EXPECT_EQ(log.failed.front(), std::make_pair(std::string("big.wav"), ENOSPC));
    if (stop) {
      EXPECT_EQ(log.failed.size(), 1u);
      EXPECT_EQ(FilesBelow(disk.Path("Out")).count("Kits/Deep/c.wav"), 0u);
    } else {
      EXPECT_EQ(FilesBelow(disk.Path("Out")).count("Kits/Deep/c.wav"), 1u);
    }
  }
  // Without the flag the callback hears of no failure.
  std::filesystem::remove_all(disk.Path("Out"));
  FailureLog quiet;
  quiet.info.callback = LogFailures;
  EXPECT_FALSE(
      FString(drive.Host("Src\\").c_str()).Copy2(FString(disk.Host("Out\\").c_str()), &quiet.info));
  EXPECT_TRUE(quiet.failed.empty());
}

TEST_F(FullDiskTest, APasteTellsWhyAnItemFailed) {
  LayOut();
  drive.WriteFile("Src/Kits/big.wav", Bytes(200 * 1024, 4));
  FString source(drive.Host("Src\\").c_str());
  ASSERT_TRUE(source.Copy(7, "*", nullptr, 0));
  FCutCopyParams* selection = source.GetCutCopy();
  selection->SetOptions(FCutCopyParams::kReportFailures);
  EXPECT_EQ(selection->GetFailure(), 0);
  struct Heard {
    FCutCopyParams* selection;
    std::vector<std::pair<std::string, int>> failed;
  } heard{selection, {}};
  const auto callback = [](const char* item, unsigned long userData, int reason) {
    Heard* log = reinterpret_cast<Heard*>(userData);
    if (reason == FCutCopyParams::kReasonFailed) {
      log->failed.emplace_back(item, log->selection->GetFailure());
    }
    return int(FCutCopyParams::kAnswerProceed);
  };
  ASSERT_TRUE(source.Paste(FString(disk.Host("Out\\").c_str()), callback,
                           reinterpret_cast<unsigned long>(&heard)));
  ASSERT_FALSE(heard.failed.empty());
  EXPECT_EQ(heard.failed.front(), std::make_pair(std::string("Kits/big.wav"), ENOSPC));
}

TEST_F(FullDiskTest, ASamplerFileThatDoesNotFitLeavesTheOldOne) {
  KelvoTest::ImageDrive disc(KelvoTest::OneVolumeDisc(
      "VOLUME", {KelvoDisc::File("BIG", 'S', KelvoTest::PatternBytes(300 * 1024, 5))}));
  KelvoTest::ImageDrive broken([] {
    KelvoDisc::File file("LONG", 'S', KelvoTest::PatternBytes(30000, 6));
    file.chain = KelvoDisc::Chain::OutsidePartition;
    return KelvoTest::OneVolumeDisc("VOLUME", {file});
  }());
  {
    std::ofstream old(disk.Path("old.s"), std::ios::binary);
    old << "old";
  }
  const uint64_t freeBefore = disk.FreeBytes();
  const FString destination(disk.Host("old.s").c_str());
  EXPECT_FALSE(FString(disc.Path("A/VOLUME/BIG.S").c_str()).Copy2(destination, nullptr));
  EXPECT_FALSE(FString(broken.Path("A/VOLUME/LONG.S").c_str()).Copy2(destination, nullptr));
  EXPECT_EQ(Contents(disk.Path("old.s")), "old");
  EXPECT_EQ(NamesIn(disk.Path()), std::set<std::string>{"old.s"});
  EXPECT_EQ(disk.FreeBytes(), freeBefore);
}

}  // namespace
}  // namespace Kelvo
