// Copy2: host files under the overwrite flags, one file into a folder, folder trees under the
// callback's decisions, trees that would copy into themselves, entry names that cannot be
// carried, and sampler files, whole or not at all.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/TreeEntry.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "support/FileChecks.h"
#include "support/ImageDrive.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::Bytes;
using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::NamesIn;
using KelvoTest::SameBytes;
using KelvoTest::TempDrive;

class CopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("Src/a.wav", "aaaa");
    drive.WriteFile("Src/Kits/b.wav", "bb");
    drive.WriteFile("Src/Kits/Deep/c.wav", "c");
    drive.MakeFolder("Src/Empty");
  }
  FString At(const std::string& rest) const { return FString(drive.Host(rest).c_str()); }

  // Every entry below a folder, relative, folders ending in "/".
  std::set<std::string> TreeOf(const std::string& rest) const {
    std::set<std::string> entries;
    const std::string root = drive.Path(rest);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string name = std::filesystem::relative(it->path(), root).generic_string();
      if (it->is_directory() && !it->is_symlink()) name += "/";
      entries.insert(name);
    }
    return entries;
  }

  const std::set<std::string> srcTree = {"Empty/", "Kits/",      "Kits/Deep/",
                                         "a.wav",  "Kits/b.wav", "Kits/Deep/c.wav"};
  TempDrive drive;
};

#ifndef _WIN32  // POSIX only: POSIX permission bits
TEST_F(CopyTest, HostFilesFollowTheOverwriteFlags) {
  enum class Dest { kNone, kWritable, kReadOnly };
  struct Case {
    Dest dest;
    uint32_t flags;
    bool result;
  };
  const Case cases[] = {
      {Dest::kNone, 0, true},
      {Dest::kNone, kCopyReplace, true},
      {Dest::kWritable, 0, false},
      {Dest::kWritable, kCopyReplace, true},
      {Dest::kWritable, kCopyReplaceReadOnly, true},
      {Dest::kReadOnly, 0, false},
      {Dest::kReadOnly, kCopyReplace, false},
      {Dest::kReadOnly, kCopyReplaceReadOnly, true},
      {Dest::kReadOnly, kCopyReplace | kCopyReplaceReadOnly, true},
  };
  const std::string target = drive.Path("Out/target.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE("destination " + std::to_string(int(c.dest)) + ", flags " +
                 std::to_string(c.flags));
    ::chmod(target.c_str(), 0644);
    std::filesystem::remove_all(drive.Path("Out"));
    if (c.dest != Dest::kNone) {
      drive.WriteFile("Out/target.wav", "old");
      ASSERT_EQ(::chmod(target.c_str(), c.dest == Dest::kReadOnly ? 0444 : 0644), 0);
    }
    FSCopyInfo info;
    info.flags = c.flags;
    EXPECT_EQ(At("Src\\a.wav").Copy2(At("Out\\target.wav"), &info), c.result);
    EXPECT_EQ(Contents(target), c.result ? "aaaa" : "old");
    if (c.dest == Dest::kReadOnly && !c.result) {
      EXPECT_EQ(KelvoTest::StatusOf(target).st_mode & 0777, 0444u);
    }
    EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"target.wav"});
  }
  // Without a record, nothing is replaced.
  EXPECT_FALSE(At("Src\\Kits\\b.wav").Copy2(At("Out\\target.wav"), nullptr));
}
#endif  // _WIN32

TEST_F(CopyTest, AFileIntoAFolderTakesItsOwnName) {
  EXPECT_TRUE(At("Src\\a.wav").Copy2(At("Out\\Deeper\\"), nullptr));
  EXPECT_EQ(TreeOf("Out"), (std::set<std::string>{"Deeper/", "Deeper/a.wav"}));
  EXPECT_EQ(Contents(drive.Path("Out/Deeper/a.wav")), "aaaa");
  EXPECT_FALSE(At("Src\\a.wav").Copy2(At("Out\\Deeper\\"), nullptr));  // there already

  // Nothing is written to a sampler destination, and a text too long for the host fails whole.
  EXPECT_FALSE(At("Src\\a.wav").Copy2(FString("/DRUX_D/A/VOLUME/KICK.S"), nullptr));
  FString deep(drive.Host("Out\\").c_str());
  while (std::strlen(
             std::unique_ptr<char, decltype(&std::free)>(deep.GetPath_OS(true, true), &std::free)
                 .get()) < 1030) {
    deep.SetSubDir("abcdefghi/");
  }
  deep.SetFile("a.wav", true);
  EXPECT_FALSE(At("Src\\a.wav").Copy2(deep, nullptr));
}

TEST_F(CopyTest, AFolderTreeArrivesWhole) {
  EXPECT_TRUE(At("Src\\").Copy2(At("Out\\Copy\\"), nullptr));
  EXPECT_EQ(TreeOf("Out/Copy"), srcTree);
  EXPECT_EQ(Contents(drive.Path("Out/Copy/Kits/Deep/c.wav")), "c");
  EXPECT_EQ(TreeOf("Src"), srcTree);

  // Onto itself again: the folders are there, the files may not be replaced.
  EXPECT_FALSE(At("Src\\").Copy2(At("Out\\Copy\\"), nullptr));
  FSCopyInfo replace;
  replace.flags = kCopyReplace;
  EXPECT_TRUE(At("Src\\").Copy2(At("Out\\Copy\\"), &replace));
  EXPECT_EQ(TreeOf("Out/Copy"), srcTree);
}

// The answers a callback gives by the entry's name, and what it was told. The record's
// userData is 32 bits, so the test reaches its answers through a pointer of its own.
struct Answers {
  std::map<std::string, int32_t> byName;  // relative source name -> answer; others copy
  std::vector<std::string> asked;         // "source -> destination"
  std::map<std::string, std::pair<int64_t, int32_t>> seen;  // itemSize, isFolder
};
Answers* g_answers = nullptr;
std::string g_root;  // the host text of the source folder, cut from what the callback hears

std::string Text(const FString* path) {
  std::unique_ptr<char, decltype(&std::free)> text(path->GetPath_OS(true, true), &std::free);
  return text.get();
}

int32_t Decide(FSCopyInfo* info, const FString* source, const FString* destination) {
  const std::string name = Text(source).substr(g_root.size());
  g_answers->asked.push_back(name + " -> " + Text(destination));
  g_answers->seen[name] = {info->itemSize, info->isFolder};
  const auto answer = g_answers->byName.find(name);
  return answer != g_answers->byName.end() ? answer->second : kCopyEntry;
}

TEST_F(CopyTest, TheCallbackDecidesEachEntry) {
  struct Case {
    const char* what;
    std::map<std::string, int32_t> answers;
    std::set<std::string> copied;
    size_t asked;
  };
  const Case cases[] = {
      {"every entry", {}, srcTree, 6},
      {"stop at the first", {{"a.wav", kCopyStop}}, {}, 1},
      {"stop in the middle", {{"Kits\\", kCopyStop}}, {"Empty/", "a.wav"}, 3},
      {"skip a file",
       {{"a.wav", 1}},
       {"Empty/", "Kits/", "Kits/Deep/", "Kits/b.wav", "Kits/Deep/c.wav"},
       6},
      // A skipped folder is still walked; a file copied inside it makes it on the way.
      {"skip a folder",
       {{"Kits\\", -1}, {"Kits\\Deep\\", 7}},
       {"Empty/", "Kits/", "Kits/Deep/", "a.wav", "Kits/b.wav", "Kits/Deep/c.wav"},
       6},
      {"skip a folder and its files",
       {{"Empty\\", 3}, {"Kits\\Deep\\c.wav", 3}},
       {"Kits/", "Kits/Deep/", "a.wav", "Kits/b.wav"},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive.Path("Out"));
    Answers answers;
    answers.byName = c.answers;
    g_answers = &answers;
    g_root = drive.Host("Src\\");
    FSCopyInfo info;
    info.userData = 0xC0FFEE;
    info.callback = &Decide;
    EXPECT_TRUE(At("Src\\").Copy2(At("Out\\"), &info));
    EXPECT_EQ(TreeOf("Out"), c.copied);
    EXPECT_EQ(answers.asked.size(), c.asked);
    EXPECT_EQ(info.userData, 0xC0FFEEu);
    if (c.asked == 6) {
      EXPECT_EQ(answers.seen["a.wav"], std::make_pair(int64_t(4), 0));
      EXPECT_EQ(answers.seen["Kits\\"], std::make_pair(int64_t(0), 1));
      EXPECT_EQ(answers.asked[0], "a.wav -> " + drive.Host("Out\\a.wav"));  // in listing order
    }
  }
  g_answers = nullptr;
}

// What a file copy's callback hears with kCopyReportProgress, and where it stops the copy.
struct ProgressLog {
  FSCopyInfo info;  // first: the callback finds the log from the record
  std::vector<int64_t> done;
  size_t stopAt = 0;  // the report that answers kCopyStop; 0 for none
};

int32_t LogProgress(FSCopyInfo* info, const FString*, const FString*) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(info);
  if (info->itemDone == 0) return kCopyEntry;  // before an entry of a tree
  log->done.push_back(info->itemDone);
  return log->done.size() == log->stopAt ? kCopyStop : kCopyEntry;
}

TEST_F(CopyTest, AFileCopyTellsItsProgressAndMayBeAbandonedInTheMiddle) {
#ifndef _WIN32
  // Plain reads and writes: pieces of 128 KiB, so a megabyte is told several times.
  using Splice = KelvoTest::SyscallPatch<&Sys::Table::splice>;
  using Range = KelvoTest::SyscallPatch<&Sys::Table::copy_file_range>;
  using Send = KelvoTest::SyscallPatch<&Sys::Table::sendfile>;
  const Splice splice = Splice::Fail(1, ENOSYS, 1 << 30);
  const Range range = Range::Fail(1, ENOSYS, 1 << 30);
  const Send send = Send::Fail(1, ENOSYS, 1 << 30);
#endif
  const std::string bytes = Bytes(1 << 20, 7);
  drive.WriteFile("big.wav", bytes);
  ProgressLog log;
  log.info.callback = LogProgress;
  log.info.flags = kCopyReportProgress;
  ASSERT_TRUE(At("big.wav").Copy2(At("Out\\big.wav"), &log.info));
  EXPECT_TRUE(SameBytes(Contents(drive.Path("Out/big.wav")), bytes));
  ASSERT_FALSE(log.done.empty());
  EXPECT_EQ(log.done.back(), int64_t(bytes.size()));
  for (size_t i = 1; i < log.done.size(); ++i) EXPECT_LT(log.done[i - 1], log.done[i]);
#ifndef _WIN32
  EXPECT_GT(log.done.size(), 2u);

  // Stopped at the second piece: nothing of the file is left, and the caller hears why.
  ProgressLog stopped;
  stopped.info.callback = LogProgress;
  stopped.info.flags = kCopyReportProgress;
  stopped.stopAt = 2;
  errno = 0;
  EXPECT_FALSE(At("big.wav").Copy2(At("Out\\again.wav"), &stopped.info));
  EXPECT_EQ(errno, ECANCELED);
  EXPECT_EQ(stopped.done.size(), 2u);
  EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"big.wav"});
#endif
  // Without the flag the callback hears nothing of a single file.
  ProgressLog quiet;
  quiet.info.callback = LogProgress;
  ASSERT_TRUE(At("big.wav").Copy2(At("Out\\quiet.wav"), &quiet.info));
  EXPECT_TRUE(quiet.done.empty());
}

#ifndef _WIN32  // POSIX only: symbolic links, folder drives of the library's own table
TEST_F(CopyTest, AFolderIsNeverCopiedIntoItsOwnTree) {
  drive.MakeFolder("Src/Out");
  ASSERT_EQ(::symlink(drive.Path("Src").c_str(), drive.Path("SrcLink").c_str()), 0);
  TempDrive other;
  ASSERT_TRUE(Host::Unmount(other.Letter()));
  ASSERT_TRUE(Host::MountFolder(other.Letter(), drive.Path("Src").c_str()));
  const std::string destinations[] = {
      drive.Host("Src\\"),
      drive.Host("Src\\Out\\"),
      drive.Host("Src\\Kits\\New\\Deeper\\"),
      drive.Host("SrcLink\\Out\\"),
      other.Host("Out\\"),
  };
  const std::set<std::string> before = TreeOf("Src");
  for (const std::string& destination : destinations) {
    SCOPED_TRACE(destination);
    FSCopyInfo replace;
    replace.flags = kCopyReplace;
    EXPECT_FALSE(At("Src\\").Copy2(FString(destination.c_str()), &replace));
    EXPECT_EQ(TreeOf("Src"), before);
  }
  // Beside the tree is fine.
  EXPECT_TRUE(At("Src\\Kits\\").Copy2(At("Src\\Empty\\"), nullptr));
  Host::DispatchDeviceChanges();
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: symbolic links
TEST_F(CopyTest, EntriesThatCannotBeCarriedFailTheCopyAndOnlyThemselves) {
  // As a host text this name would lead out of the tree; the link is no file to copy.
  drive.WriteFile("Src/..\\a.wav", "named with a backslash");
  drive.WriteFile("elsewhere.wav", "elsewhere");
  ASSERT_EQ(::symlink(drive.Path("elsewhere.wav").c_str(), drive.Path("Src/link.wav").c_str()), 0);
  FSCopyInfo replace;
  replace.flags = kCopyReplace;
  EXPECT_FALSE(At("Src\\").Copy2(At("Out\\"), &replace));
  EXPECT_EQ(TreeOf("Out"), srcTree);
  EXPECT_EQ(Contents(drive.Path("Out/a.wav")), "aaaa");
  EXPECT_FALSE(Exists(drive.Path("a.wav")));
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
// The walk passes quietly over a folder it cannot list; the copy does not call that whole.
TEST_F(CopyTest, AFolderThatCannotBeListedFailsTheCopy) {
  {
    // Listings in walk order: Src, Empty, Empty once more (it showed nothing), then Kits.
    const auto opendir = KelvoTest::SyscallPatch<&Sys::Table::opendir>::Fail(4, EACCES);
    EXPECT_FALSE(At("Src\\").Copy2(At("Out\\"), nullptr));
    EXPECT_TRUE(opendir.Fired());
  }
  EXPECT_TRUE(Exists(drive.Path("Out/a.wav")));
  std::filesystem::remove_all(drive.Path("Out"));
  {
    const auto opendir = KelvoTest::SyscallPatch<&Sys::Table::opendir>::Fail(1, EIO);
    EXPECT_FALSE(At("Src\\").Copy2(At("Out\\"), nullptr));
  }
  // An empty folder is still a whole copy.
  EXPECT_TRUE(At("Src\\Empty\\").Copy2(At("Out\\Empty\\"), nullptr));
  EXPECT_FALSE(At("Missing\\").Copy2(At("Out\\Missing\\"), nullptr));
}
#endif  // _WIN32

TEST(TreeEntryTest, EntriesStayInsideTheirFolder) {
  struct Case {
    const char* folder;
    const char* name;  // as a walk record gives it
    bool inside;
    const char* path;  // host text when inside
  };
  const Case cases[] = {
      {"T:\\Out\\", "kick.wav", true, "T:\\Out\\kick.wav"},
      {"T:\\Out\\", "Kits/Deep/", true, "T:\\Out\\Kits\\Deep\\"},
      {"T:\\Out\\", "Kits/Deep/kick.wav", true, "T:\\Out\\Kits\\Deep\\kick.wav"},
      {"T:\\", "kick.wav", true, "T:\\kick.wav"},
      {"/DRUX_D/A/", "VOLUME/", true, "DRUX_D:\\A\\VOLUME\\"},
      {"T:\\Out\\", "../", false, nullptr},
      {"T:\\Out\\", "./", false, nullptr},
      {"T:\\Out\\", "..", false, nullptr},
      {"T:\\Out\\", ".", false, nullptr},
      {"T:\\Out\\", "Kits/../../x.wav", false, nullptr},
      {"T:\\Out\\", "Kits/./x.wav", false, nullptr},
      {"T:\\Out\\", "..\\x.wav", false, nullptr},
      {"T:\\Out\\", "a\\b.wav", false, nullptr},
      {"T:\\Out\\", "", false, nullptr},
      {"T:\\Out\\x.wav", "kick.wav", false, nullptr},  // a file is no folder to go below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    FStat record;
    std::strncpy(record.name, c.name, sizeof record.name - 1);
    FString entry;
    ASSERT_EQ(EntryBelow(FString(c.folder), record, &entry), c.inside);
    if (c.inside) {
      EXPECT_EQ(Text(&entry), c.path);
    }
  }
}

class SamplerCopyTest : public CopyTest {
 protected:
  static KelvoDisc::Disc Disc(KelvoDisc::Chain chain = KelvoDisc::Chain::Scattered) {
    KelvoDisc::File file("LONG", 'S', KelvoTest::PatternBytes(30000, 7));
    file.chain = chain;
    return KelvoTest::OneVolumeDisc("VOLUME", {file, KelvoDisc::File("PROG", 'P', {1, 2, 3})});
  }
  const std::string longBytes = Bytes(30000, 7);
};

TEST_F(SamplerCopyTest, ASamplerFileArrivesWholeFromEveryImageForm) {
  for (const KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    std::filesystem::remove_all(drive.Path("Out"));
    KelvoTest::ImageDrive disc(Disc(), form);
    const FString source(disc.Path("A/VOLUME/LONG.S").c_str());
    EXPECT_TRUE(source.Copy2(At("Out\\Long.s"), nullptr));
    EXPECT_TRUE(SameBytes(Contents(drive.Path("Out/Long.s")), longBytes));
    // A writable file there is replaced, whole.
    EXPECT_TRUE(FString(disc.Path("A/VOLUME/PROG.P").c_str()).Copy2(At("Out\\Long.s"), nullptr));
    EXPECT_EQ(Contents(drive.Path("Out/Long.s")), std::string("\x01\x02\x03"));
    EXPECT_EQ(NamesIn(drive.Path("Out")), std::set<std::string>{"Long.s"});
  }
}

#ifndef _WIN32  // POSIX only: POSIX permission bits
TEST_F(SamplerCopyTest, ACopyThatCannotBeWholeLeavesNothingAndTheOldFile) {
  struct Case {
    const char* what;
    KelvoDisc::Chain chain;
    const char* source;
    const char* destination;
  };
  const Case cases[] = {
      {"a chain that breaks after the first block", KelvoDisc::Chain::OutsidePartition,
       "A/VOLUME/LONG.S", "Out\\old.s"},
      {"a missing file", KelvoDisc::Chain::Scattered, "A/VOLUME/NONE.S", "Out\\old.s"},
      {"a read-only destination", KelvoDisc::Chain::Scattered, "A/VOLUME/LONG.S", "Out\\locked.s"},
      {"a sampler folder", KelvoDisc::Chain::Scattered, "A/VOLUME/", "Out\\Folder\\"},
      {"a file without a destination name", KelvoDisc::Chain::Scattered, "A/VOLUME/LONG.S",
       "Out\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive.Path("Out"));
    drive.WriteFile("Out/old.s", "old");
    drive.WriteFile("Out/locked.s", "locked");
    ASSERT_EQ(::chmod(drive.Path("Out/locked.s").c_str(), 0444), 0);
    KelvoTest::ImageDrive disc(Disc(c.chain));
    EXPECT_FALSE(FString(disc.Path(c.source).c_str()).Copy2(At(c.destination), nullptr));
    EXPECT_EQ(Contents(drive.Path("Out/old.s")), "old");
    EXPECT_EQ(Contents(drive.Path("Out/locked.s")), "locked");
    EXPECT_EQ(NamesIn(drive.Path("Out")), (std::set<std::string>{"locked.s", "old.s"}));
  }
}
#endif  // _WIN32

TEST_F(SamplerCopyTest, ASizeThatRunsPastTheChainFails) {
  KelvoDisc::Disc disc = Disc();
  disc.partitions[0].volumes[0].files[0].sizeField = 0xFFFFFF;
  KelvoTest::ImageDrive drux(disc);
  EXPECT_FALSE(FString(drux.Path("A/VOLUME/LONG.S").c_str()).Copy2(At("Out\\long.s"), nullptr));
  EXPECT_TRUE(NamesIn(drive.Path("Out")).empty());
}

}  // namespace
}  // namespace Kelvo
