// Move2 within a drive and across two drives, and GetSize of files and trees.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kelvo/FString.h"
#include "support/FileChecks.h"
#include "support/TempDrive.h"
#include "support/TempFolder.h"

namespace Kelvo {
namespace {

using KelvoTest::Contents;
using KelvoTest::Exists;
using KelvoTest::TempDrive;

class MoveTest : public ::testing::Test {
 protected:
  // Both drives start alike, so a row can name either as source or as destination.
  void LayOut() {
    for (const TempDrive* drive : {&first, &second}) {
      // Rows leave a read-only file behind, which a plain remove cannot take on Windows.
      KelvoTest::RemoveTree(drive->Path("Src"));
      KelvoTest::RemoveTree(drive->Path("Out"));
      drive->WriteFile("Src/kick.wav", "kick");
      drive->WriteFile("Src/locked.wav", "locked");
      drive->MakeReadOnly("Src/locked.wav");
      drive->WriteFile("Src/Kits/snare.wav", "snare");
      drive->WriteFile("Out/taken.wav", "taken");
    }
  }

  TempDrive first;
  TempDrive second;
};

TEST_F(MoveTest, WithinAndAcrossDrives) {
  struct Case {
    const char* what;
    bool across;
    const char* from;
    const char* to;
    bool result;
    bool sourceStays;
    const char* arrived;  // below the destination drive, with its contents
    const char* contents;
  };
  const Case cases[] = {
      {"rename", false, "Src\\kick.wav", "Out\\moved.wav", true, false, "Out/moved.wav", "kick"},
      {"into a folder under its own name", false, "Src\\kick.wav", "Out\\", true, false,
       "Out/kick.wav", "kick"},
      {"a read-only file", false, "Src\\locked.wav", "Out\\locked.wav", true, false,
       "Out/locked.wav", "locked"},
      {"onto an existing file", false, "Src\\kick.wav", "Out\\taken.wav", false, true,
       "Out/taken.wav", "taken"},
      {"a folder", false, "Src\\Kits\\", "Out\\Kits\\", true, false, "Out/Kits/snare.wav", "snare"},
      {"a folder onto an existing one", false, "Src\\Kits\\", "Out\\", false, true, "Out/taken.wav",
       "taken"},
      {"across: a file", true, "Src\\kick.wav", "Out\\moved.wav", true, false, "Out/moved.wav",
       "kick"},
      {"across: into a folder", true, "Src\\kick.wav", "Out\\", true, false, "Out/kick.wav",
       "kick"},
      {"across: onto an existing file", true, "Src\\kick.wav", "Out\\taken.wav", false, true,
       "Out/taken.wav", "taken"},
      // The copy arrives, but a read-only source cannot be deleted: it stays as well.
      {"across: a read-only file", true, "Src\\locked.wav", "Out\\locked.wav", false, true,
       "Out/locked.wav", "locked"},
      // The contents are copied; the folder cannot go while it holds them.
      {"across: a folder", true, "Src\\Kits\\", "Out\\Kits\\", false, true, "Out/Kits/snare.wav",
       "snare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayOut();
    const TempDrive& to = c.across ? second : first;
    const FString source(first.Host(c.from).c_str());
    EXPECT_EQ(source.Move2(FString(to.Host(c.to).c_str())), c.result);
    std::string from = c.from;
    for (char& ch : from) {
      if (ch == '\\') ch = '/';
    }
    if (from.back() == '/') from.pop_back();
    EXPECT_EQ(Exists(first.Path(from)), c.sourceStays);
    EXPECT_EQ(Contents(to.Path(c.arrived)), c.contents);
  }
}

TEST_F(MoveTest, TextsTooLongForTheHostFailWhole) {
  LayOut();
  FString deep(first.Host("Out\\").c_str());
  for (int i = 0; i < 110; ++i) deep.SetSubDir("abcdefghi/");
  EXPECT_FALSE(FString(first.Host("Src\\kick.wav").c_str()).Move2(deep));
  EXPECT_TRUE(Exists(first.Path("Src/kick.wav")));
  EXPECT_FALSE(FString(first.Host("Src\\kick.wav").c_str()).Move2(FString("/DRUX_D/A/V/K.S")));
  EXPECT_TRUE(Exists(first.Path("Src/kick.wav")));
}

TEST(SizeTest, FilesAndWholeTrees) {
  TempDrive drive;
  drive.WriteFile("Tree/a.wav", std::string(1000, 'a'));
  drive.WriteFile("Tree/Kits/b.wav", std::string(20000, 'b'));
  drive.WriteFile("Tree/Kits/Deep/Deeper/c.wav", std::string(3, 'c'));
  drive.MakeFolder("Tree/Empty");
  drive.MakeFolder("Empty");
  ASSERT_TRUE(drive.SparseFile("Tree/Kits/Deep/sparse.wav", int64_t(5) << 32));
  struct Case {
    const char* path;
    int64_t size;
  };
  const Case cases[] = {
      {"Tree\\a.wav", 1000},
      {"Tree\\Kits\\", 20000 + 3 + (int64_t(5) << 32)},
      {"Tree\\", 1000 + 20000 + 3 + (int64_t(5) << 32)},
      {"Empty\\", 0},
      {"missing.wav", 0},
      {"Missing\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FString(drive.Host(c.path).c_str()).GetSize(), c.size);
  }
  EXPECT_EQ(FString("/DRUX_D/A/VOLUME/KICK.S").GetSize(), 0);
}

}  // namespace
}  // namespace Kelvo
