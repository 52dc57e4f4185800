// Create and Delete on path values: files made, kept or emptied, folder chains made from the top
// down, trees removed with whatever cannot go left in place, and links removed as links.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <set>
#include <string>

#include "kelvo/FString.h"
#include "support/FileChecks.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::NamesIn;
using KelvoTest::TempDrive;

class CreateDeleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.WriteFile("kick.wav", "kick");
    drive.WriteFile("locked.wav", "locked");
    ASSERT_EQ(::chmod(drive.Path("locked.wav").c_str(), 0444), 0);
  }
  FString At(const std::string& rest) const { return FString(drive.Host(rest).c_str()); }

  TempDrive drive;
};

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST_F(CreateDeleteTest, CreateMakesKeepsOrEmptiesFiles) {
  struct Case {
    const char* name;
    bool keepExisting;
    bool result;
    const char* contents;  // afterwards
  };
  const Case cases[] = {
      {"new.wav", true, true, ""},
      {"new2.wav", false, true, ""},
      {"kick.wav", true, true, "kick"},
      {"locked.wav", true, false, "locked"},
      {"locked.wav", false, false, "locked"},
      {"kick.wav", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.keepExisting ? " kept" : " emptied"));
    EXPECT_EQ(At(c.name).Create(c.keepExisting), c.result);
    EXPECT_EQ(Contents(drive.Path(c.name)), c.contents);
  }
  EXPECT_FALSE(At("Missing\\new.wav").Create(true));  // a file makes no folders
  EXPECT_FALSE(FString("/DRUX_D/A/VOLUME/KICK.S").Create(false));

  // A file that keeps its contents is never emptied, whatever stops it from being opened.
  drive.WriteFile("kept.wav", "kept");
  {
    const auto open = KelvoTest::SyscallPatch<&Sys::Table::openat2>::Fail(1, EIO);
    EXPECT_FALSE(At("kept.wav").Create(true));
    EXPECT_TRUE(open.Fired());
  }
  EXPECT_EQ(Contents(drive.Path("kept.wav")), "kept");
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: POSIX permission bits
TEST_F(CreateDeleteTest, CreateMakesAFolderWithItsParents) {
  EXPECT_TRUE(At("Samples\\Kits\\Drums\\").Create(false));
  EXPECT_TRUE(Exists(drive.Path("Samples/Kits/Drums")));
  EXPECT_FALSE(At("Samples\\Kits\\").Create(true));  // it exists already
  EXPECT_TRUE(At("Samples\\Other\\").Create(true));
  EXPECT_FALSE(At("kick.wav\\Sub\\").Create(true));  // a file stands in the way

  drive.MakeFolder("Frozen");
  ASSERT_EQ(::chmod(drive.Path("Frozen").c_str(), 0555), 0);
  EXPECT_FALSE(At("Frozen\\A\\B\\").Create(true));
  EXPECT_TRUE(NamesIn(drive.Path("Frozen")).empty());
  ::chmod(drive.Path("Frozen").c_str(), 0755);

  // Every folder of a chain as long as the host texts allow, and not one longer.
  FString deep(drive.Host().c_str());
  size_t length = drive.Host().size();
  for (; length + 10 <= 1023; length += 10) deep.SetSubDir("abcdefghi/");
  EXPECT_TRUE(deep.Create(true));
  EXPECT_TRUE(Exists(drive.Path() + "/abcdefghi/abcdefghi"));
  deep.SetSubDir("abcdefghi/");
  EXPECT_FALSE(deep.Create(true));
}
#endif  // _WIN32

TEST_F(CreateDeleteTest, DeleteRemovesFilesAndEmptyFolders) {
  drive.MakeFolder("Empty");
  drive.WriteFile("Full/a.wav", "a");
  EXPECT_TRUE(At("kick.wav").Delete(false));
  EXPECT_FALSE(Exists(drive.Path("kick.wav")));
  EXPECT_FALSE(At("locked.wav").Delete(true));
  EXPECT_TRUE(Exists(drive.Path("locked.wav")));
  EXPECT_FALSE(At("Full\\").Delete(false));
  EXPECT_TRUE(Exists(drive.Path("Full/a.wav")));
  EXPECT_TRUE(At("Empty\\").Delete(false));
  EXPECT_FALSE(Exists(drive.Path("Empty")));
  EXPECT_FALSE(At("missing.wav").Delete(false));
  EXPECT_FALSE(At("").Delete(false));  // the drive's root stays
}

#ifndef _WIN32  // POSIX only: symbolic links, POSIX permission bits, POSIX file calls
TEST_F(CreateDeleteTest, ATreeDeleteLeavesOnlyWhatCannotGo) {
  drive.WriteFile("Tree/a.wav", "a");
  drive.WriteFile("Tree/Kits/b.wav", "b");
  drive.WriteFile("Tree/Kits/Deep/c.wav", "c");
  drive.WriteFile("Tree/Held/locked.wav", "locked");
  drive.WriteFile("Tree/Held/Other/d.wav", "d");
  // Read as a host text, this name would reach a file outside the tree.
  drive.WriteFile("Tree/..\\slash.wav", "named with a backslash");
  drive.WriteFile("slash.wav", "outside the tree");
  drive.WriteFile("Outside/keep.wav", "keep");
  ASSERT_EQ(::chmod(drive.Path("Tree/Held/locked.wav").c_str(), 0444), 0);
  // Links inside the tree go as links: what they point to is outside the tree.
  ASSERT_EQ(::symlink(drive.Path("Outside").c_str(), drive.Path("Tree/FolderLink").c_str()), 0);
  ASSERT_EQ(::symlink(drive.Path("Outside/keep.wav").c_str(), drive.Path("Tree/link.wav").c_str()),
            0);

  EXPECT_FALSE(At("Tree\\").Delete(true));
  EXPECT_EQ(NamesIn(drive.Path("Tree")), (std::set<std::string>{"..\\slash.wav", "Held"}));
  EXPECT_EQ(NamesIn(drive.Path("Tree/Held")), std::set<std::string>{"locked.wav"});
  EXPECT_EQ(Contents(drive.Path("Outside/keep.wav")), "keep");
  EXPECT_TRUE(Exists(drive.Path("slash.wav")));

  ASSERT_EQ(::chmod(drive.Path("Tree/Held/locked.wav").c_str(), 0644), 0);
  ASSERT_EQ(::unlink(drive.Path("Tree/..\\slash.wav").c_str()), 0);
  EXPECT_TRUE(At("Tree\\").Delete(true));
  EXPECT_FALSE(Exists(drive.Path("Tree")));
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table, POSIX permission bits
int g_listings = 0;
DIR* CountedOpendir(const char* path) {
  ++g_listings;
  return Sys::RealCalls().opendir(path);
}

// A read-only file at the foot of a deep chain keeps the whole chain: the delete still lists
// each folder a bounded number of times, not once per folder above it (twice as often for
// every level).
TEST_F(CreateDeleteTest, ATreeDeleteThatCannotGoWholeListsEachFolderOnlyOnce) {
  constexpr int kDepth = 14;
  std::string chain = "Chain";
  for (int level = 0; level < kDepth; ++level) chain += "/d";
  drive.WriteFile(chain + "/locked.wav", "locked");
  drive.WriteFile("Chain/d/beside.wav", "goes");
  ASSERT_EQ(::chmod(drive.Path(chain + "/locked.wav").c_str(), 0444), 0);
  g_listings = 0;
  {
    KelvoTest::SyscallPatch<&Sys::Table::opendir> counted(&CountedOpendir);
    EXPECT_FALSE(At("Chain\\").Delete(true));
  }
  EXPECT_LE(g_listings, 2 * (kDepth + 1));
  EXPECT_TRUE(Exists(drive.Path(chain + "/locked.wav")));
  EXPECT_FALSE(Exists(drive.Path("Chain/d/beside.wav")));
  ASSERT_EQ(::chmod(drive.Path(chain + "/locked.wav").c_str(), 0644), 0);
  EXPECT_TRUE(At("Chain\\").Delete(true));
  EXPECT_FALSE(Exists(drive.Path("Chain")));
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: symbolic links
TEST_F(CreateDeleteTest, ATreeDeleteOfALinkRemovesTheLinkOnly) {
  drive.WriteFile("Real/a.wav", "a");
  ASSERT_EQ(::symlink(drive.Path("Real").c_str(), drive.Path("Link").c_str()), 0);
  EXPECT_FALSE(At("Link\\").Delete(false));
  EXPECT_TRUE(Exists(drive.Path("Link")));
  EXPECT_TRUE(At("Link\\").Delete(true));
  EXPECT_FALSE(Exists(drive.Path("Link")));
  EXPECT_EQ(Contents(drive.Path("Real/a.wav")), "a");
  // A file named as a folder is no folder: a tree delete leaves it.
  EXPECT_FALSE(At("kick.wav\\").Delete(true));
  EXPECT_TRUE(Exists(drive.Path("kick.wav")));
}
#endif  // _WIN32

}  // namespace
}  // namespace Kelvo
