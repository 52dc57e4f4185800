// Names that come again on a disc: two volumes of one name in a partition, two samples or
// programs of one name in a volume. Every listed entry gets a name of its own (NAME~N for the
// N-th holder), and that name opens or lists that entry and no other.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelvo/FSDrux.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/VDruxInfo.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;

namespace {

using Names = std::vector<std::string>;

KelvoDisc::File Holding(const char* name, uint8_t type, const std::string& text,
                        uint8_t validity = 1) {
  return KelvoDisc::File(name, type, std::vector<uint8_t>(text.begin(), text.end()), validity);
}

KelvoDisc::Volume VolumeAt(const char* name, int slot, std::vector<KelvoDisc::File> files,
                           bool inUse = true) {
  KelvoDisc::Volume volume(name, std::move(files), slot);
  volume.inUse = inUse;
  return volume;
}

// A: KIT (entry 0) with repeated samples and programs, KIT again (entry 2), KIT not in use
// (entry 3), OTHER (entry 4), SPARE not in use (entry 1) and in use (entry 5). B: KIT.
KelvoDisc::Disc RepeatedDisc() {
  KelvoDisc::Partition a;
  a.volumes.push_back(
      VolumeAt("KIT", 0,
               {Holding("KICK", 'S', "k1"), Holding("KICK", 'P', "p1"), Holding("KICK", 'S', "k2"),
                Holding("SNARE", 'S', "s1"), Holding("KICK", 's', "k3"),
                Holding("ABCDEFGHIJKL", 'S', "l1"), Holding("ABCDEFGHIJKL", 0xF3, "l2"),
                Holding("DEAD", 'S', "d1", 0), Holding("DEAD", 'S', "d2")}));
  a.volumes.push_back(VolumeAt("SPARE", 1, {Holding("X", 'S', "x1")}, false));
  a.volumes.push_back(VolumeAt("KIT", 2, {Holding("HAT", 'S', "h2")}));
  a.volumes.push_back(VolumeAt("KIT", 3, {Holding("HAT", 'S', "h3")}, false));
  a.volumes.push_back(VolumeAt("OTHER", 4, {Holding("HAT", 'S', "ho")}));
  a.volumes.push_back(VolumeAt("SPARE", 5, {Holding("X", 'S', "x5")}));
  KelvoDisc::Partition b;
  b.volumes.push_back(VolumeAt("KIT", 0, {Holding("HAT", 'S', "hb")}));
  KelvoDisc::Disc disc;
  disc.partitions = {a, b};
  return disc;
}

// The contents of the file at `path`, or "-" when it does not open.
std::string Opened(const std::string& path) {
  File* file = KelvoTest::OpenOnDisc(path);
  if (file == nullptr) return "-";
  const std::vector<uint8_t> bytes = KelvoTest::ReadAll(file);
  return std::string(bytes.begin(), bytes.end());
}

class DruxRepeatedName : public ::testing::Test {
 protected:
  ImageDrive drive{RepeatedDisc()};
};

}  // namespace

TEST(DruxNameOrdinal, ReadsOnlyTheFormListingsWrite) {
  const struct {
    const char* name;
    int ordinal;
    size_t baseLength;
  } cases[] = {
      {"KICK~2", 2, 4},
      {"kick~13", 13, 4},
      {"ABCDEFGHIJKL~341", 341, 12},
      {"KICK", 1, 4},
      {"KICK~1", 1, 6},    // the first holder has the plain name
      {"KICK~02", 1, 7},   // no leading zeros
      {"KICK~342", 1, 8},  // more than any directory holds
      {"KICK~99999999999", 1, 16},
      {"KICK~", 1, 5},
      {"KICK~2X", 1, 7},
      {"~2", 1, 2},                // no name before the mark
      {"ABCDEFGHIJKLM~2", 1, 15},  // longer than a disc name
      {"A~2~3", 3, 3},
      {"", 1, 0},
      {nullptr, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    size_t baseLength = 99;
    EXPECT_EQ(DruxNameOrdinal(c.name, &baseLength), c.ordinal);
    EXPECT_EQ(baseLength, c.baseLength);
  }
}

TEST_F(DruxRepeatedName, ListingsNameEveryLaterHolderWithItsNumber) {
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/KIT/"), 2, "*"),
            (Names{"KICK.S", "KICK.P", "KICK~2.S", "SNARE.S", "KICK~3.S", "ABCDEFGHIJKL.S",
                   "ABCDEFGHIJKL~2.S", "DEAD.S", "DEAD~2.S"}));
  // The number counts the holders on the disc, whatever the pattern list lets through.
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/KIT/"), 2, "*.P"), (Names{"KICK.P"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/KIT/"), 2, "K.S"),
            (Names{"KICK.S", "KICK~2.S", "KICK~3.S"}));
  // Volumes not in use are not listed and take no number.
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/"), 1, "*"),
            (Names{"KIT/", "KIT~2/", "OTHER/", "SPARE/"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path(), 1, "*", true),
            (Names{"A/KIT/", "A/KIT~2/", "A/OTHER/", "A/SPARE/", "B/KIT/"}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/KIT~2/"), 2, "*"), (Names{"HAT.S"}));
}

TEST_F(DruxRepeatedName, EveryListedFileOpensItsOwnEntry) {
  std::map<std::string, std::string> opened;
  for (const std::string& name : KelvoTest::ScanNames(drive.Path(), 7, "*")) {
    if (name.back() != '/') opened[name] = Opened(drive.Path(name));
  }
  const std::map<std::string, std::string> expected = {
      {"A/KIT/KICK.S", "k1"},
      {"A/KIT/KICK.P", "p1"},
      {"A/KIT/KICK~2.S", "k2"},
      {"A/KIT/SNARE.S", "s1"},
      {"A/KIT/KICK~3.S", "k3"},
      {"A/KIT/ABCDEFGHIJKL.S", "l1"},
      {"A/KIT/ABCDEFGHIJKL~2.S", "l2"},
      {"A/KIT/DEAD.S", "-"},  // validity 0: listed, but it does not open
      {"A/KIT/DEAD~2.S", "d2"},
      {"A/KIT~2/HAT.S", "h2"},
      {"A/OTHER/HAT.S", "ho"},
      {"A/SPARE/X.S", "x5"},  // the listed SPARE, not the one out of use before it
      {"B/KIT/HAT.S", "hb"},
  };
  EXPECT_EQ(opened, expected);
}

TEST_F(DruxRepeatedName, NamesNoListingShowsOpenNothing) {
  const struct {
    const char* path;
    const char* contents;
  } cases[] = {
      {"a/kit~2/hat.s", "h2"},  // names compare without case, partition letters too
      {"A/KIT/kick~3.s", "k3"},
      {"A/KIT/KICK", "k1"},  // no extension: the first entry of the name
                             // that opens
      {"A/KIT/KICK~2", "-"},
      {"A/KIT/KICK~2.P", "-"},
      {"A/KIT/KICK~4.S", "-"},
      {"A/KIT/KICK~1.S", "-"},
      {"A/KIT/KICK~02.S", "-"},
      {"A/KIT/SNARE~2.S", "-"},
      {"A/KIT~3/HAT.S", "-"},  // entry 3 is not in use: it is no holder
      {"A/KIT~2/KICK.S", "-"},
      {"B/KIT~2/HAT.S", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Opened(drive.Path(c.path)), c.contents);
  }
}

TEST_F(DruxRepeatedName, TheVolumeRecordFindsVolumesByListedNameAndByTableEntry) {
  VInfo* info = FString::GetFileSystem()->GetVolumeInfo(drive.Number());
  ASSERT_NE(info, nullptr);
  VDruxInfo* record = dynamic_cast<VDruxInfo*>(info);
  ASSERT_NE(record, nullptr);
  const FSDruxPart* a = record->GetPartition(0);
  EXPECT_EQ(a->FindListedVolume("KIT"), 0);
  EXPECT_EQ(a->FindListedVolume("kit~2"), 2);
  EXPECT_EQ(a->FindListedVolume("KIT~3"), -1);
  EXPECT_EQ(a->FindListedVolume("SPARE"), 5);
  EXPECT_EQ(a->FindListedVolume("NONE"), -1);

  std::vector<FSDruxEntry> entries(kDruxDirEntries);
  const auto first = [&](int count) {
    return count > 0 ? std::string(entries[0].Name(), strnlen(entries[0].Name(), 12)) : "";
  };
  char kit2[] = "KIT~2";
  EXPECT_EQ(record->GetVolEntries(0, kit2, entries.data(), kDruxDirEntries), 1);
  EXPECT_EQ(entries[0].Size(), 2u);
  char kit[] = "KIT";
  EXPECT_EQ(record->GetVolEntries(0, kit, entries.data(), kDruxDirEntries), 8);
  EXPECT_EQ(first(8), "KICK");
  // By table entry, also one no listing shows.
  EXPECT_EQ(first(record->GetVolEntriesAt(0, 3, entries.data(), kDruxDirEntries)), "HAT");
  EXPECT_EQ(record->GetVolEntriesAt(0, 2, entries.data(), kDruxDirEntries), 1);
  EXPECT_EQ(record->GetVolEntriesAt(0, 100, entries.data(), kDruxDirEntries), 0);
  EXPECT_EQ(record->GetVolEntriesAt(2, 0, entries.data(), kDruxDirEntries), 0);
}

TEST(DruxRepeatedNameBytes, BytesOutsideTheAlphabetReadAsOneName) {
  // Bytes 41 and 200 both decode to "?": the two names read alike, so the second is numbered.
  std::array<uint8_t, 12> first;
  first.fill(10);
  first[0] = 20;  // J
  first[1] = 41;
  std::array<uint8_t, 12> second = first;
  second[1] = 200;
  KelvoDisc::File a = Holding("X", 'S', "a");
  a.name = KelvoDisc::Name::Raw(first);
  KelvoDisc::File b = Holding("X", 'S', "b");
  b.name = KelvoDisc::Name::Raw(second);
  ImageDrive drive(KelvoTest::OneVolumeDisc("ODD", {a, b}));
  EXPECT_EQ(KelvoTest::ScanNames(drive.Path("A/ODD/"), 2, "*"), (Names{"J?.S", "J?~2.S"}));
  EXPECT_EQ(Opened(drive.Path("A/ODD/J?.S")), "a");
  EXPECT_EQ(Opened(drive.Path("A/ODD/J?~2.S")), "b");
}
