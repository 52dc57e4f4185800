// Walks of damaged sampler discs: a partition header or volume directory that cannot be read
// is a failure the scan names, relative to the scanned folder and with the reason, never an
// empty folder; the walk goes on with what it can read, and an intact disc fails nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;

namespace {

using Failures = std::vector<std::pair<std::string, std::string>>;

// Both texts are compared whole with what FailureReason gives, so a change of wording in the scan
// must be made here too.
const char kHeader[] = "cannot read the partition header";
const char kDirectory[] = "cannot read the volume's directory";

using KelvoTest::TwoPartitionDisc;

// Index 1 is the second partition, B. Used as truncateTo, this byte offset keeps all of A and
// drops B from its header on.
uint64_t StartOfB(const KelvoDisc::Disc& disc) { return KelvoTest::PartitionStartByte(disc, 1); }

struct Walked {
  std::vector<std::string> names;
  bool failed;
  // Pairs of folder and reason, in the order the scan gives them; the vector comparison in the
  // test makes that order count.
  Failures failures;
};

Walked Walk(const std::string& path, int kind, bool flattened = false) {
  Walked walked;
  // The scan keeps the address of its path, so the path must be a named local that outlives it.
  FString value(path.c_str());
  FScan scan(value, nullptr, kind, "*");
  // Set after the scan is built but before its first step. Cases that follow the flattened one
  // expect "A/" again, so the setting must not outlast this walk.
  if (flattened) FString::IgnoreDruxPartitions();
  while (FStat* entry = scan.Next()) walked.names.push_back(entry->name);
  // Read only once Next has returned null, because failures are met as the walk goes.
  walked.failed = scan.Failed();
  for (int i = 0; i < scan.FailureCount(); ++i) {
    walked.failures.emplace_back(scan.FailedFolder(i), scan.FailureReason(i));
  }
  // An index outside the list must give null at either end. With no failures this asks for index
  // 0.
  EXPECT_EQ(scan.FailedFolder(scan.FailureCount()), nullptr);
  EXPECT_EQ(scan.FailureReason(-1), nullptr);
  return walked;
}

TEST(DruxWalkFailure, UnreadablePlacesAreNamedAndTheWalkGoesOn) {
  KelvoDisc::Disc cutBeforeB = TwoPartitionDisc();
  cutBeforeB.truncateTo = StartOfB(cutBeforeB);
  KelvoDisc::Disc cutInsideB = TwoPartitionDisc();
  // B is then listed, but its volume's directory is gone, and so is the place after B where a next
  // header is looked for: hence failures for both "B/PIANO/" and "C/".
  cutInsideB.truncateTo = StartOfB(cutInsideB) + 2048;  // B's header only
  KelvoDisc::Disc kit2Past = TwoPartitionDisc();
  // Only A/KIT 2 is damaged: its directory is placed beyond the end of the image, while KIT 1 and
  // B stay readable.
  kit2Past.partitions[0].volumes[1].directoryBlockField = 60000;

  struct Case {
    const char* what;
    const KelvoDisc::Disc& disc;
    std::string folder;  // below the drive's root
    // A sum of 1 for folders, 2 for files and 4 for going below the scanned folder: 6 gives files
    // at every depth, 1 only the folders at the top.
    int kind;
    // When set, volumes take the place of partitions at the root, so kind 1 gives "A/KIT 1/"
    // without "A/" before it.
    bool flattened;
    std::vector<std::string> names;
    // Folders are relative to the scanned one, so "" means that the scanned folder itself could
    // not be read.
    Failures failures;
  };
  const KelvoDisc::Disc intact = TwoPartitionDisc();
  const Case cases[] = {
      {"intact",
       intact,
       "",
       7,
       false,
       {"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 2/", "A/KIT 2/HAT.S", "B/", "B/PIANO/",
        "B/PIANO/C3.S"},
       {}},
      {"cut before B: root", cutBeforeB, "", 1, false, {"A/"}, {{"B/", kHeader}}},
      {"cut before B: every file",
       cutBeforeB,
       "",
       6,
       false,
       {"A/KIT 1/KICK.S", "A/KIT 2/HAT.S"},
       {{"B/", kHeader}}},
      {"cut before B: flattened root",
       cutBeforeB,
       "",
       1,
       true,
       {"A/KIT 1/", "A/KIT 2/"},
       {{"B/", kHeader}}},
      {"cut before B: partition B itself", cutBeforeB, "B/", 7, false, {}, {{"", kHeader}}},
      {"cut inside B",
       cutInsideB,
       "",
       7,
       false,
       {"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 2/", "A/KIT 2/HAT.S", "B/", "B/PIANO/"},
       {{"B/PIANO/", kDirectory}, {"C/", kHeader}}},
      {"directory past the medium",
       kit2Past,
       "",
       7,
       false,
       {"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 2/", "B/", "B/PIANO/", "B/PIANO/C3.S"},
       {{"A/KIT 2/", kDirectory}}},
      {"directory past the medium: the partition",
       kit2Past,
       "A/",
       7,
       false,
       {"KIT 1/", "KIT 1/KICK.S", "KIT 2/"},
       {{"KIT 2/", kDirectory}}},
      {"directory past the medium: the volume itself",
       kit2Past,
       "A/KIT 2/",
       7,
       false,
       {},
       {{"", kDirectory}}},
      {"directory past the medium: the other volume",
       kit2Past,
       "A/KIT 1/",
       7,
       false,
       {"KICK.S"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDrive drive(c.disc);
    const Walked walked = Walk(drive.Path(c.folder), c.kind, c.flattened);
    EXPECT_EQ(walked.names, c.names);
    EXPECT_EQ(walked.failures, c.failures);
    // The flag and the list must agree in both directions: an empty list with the flag set fails
    // too.
    EXPECT_EQ(walked.failed, !c.failures.empty());
  }
}

TEST(DruxWalkFailure, FindFirstAloneAnswersAsBefore) {
  KelvoDisc::Disc disc = TwoPartitionDisc();
  disc.partitions[0].volumes[1].directoryBlockField = 60000;
  ImageDrive drive(disc);
  FStat record;
  // Null is also the answer for an empty folder, so FindFirst alone cannot tell the two apart;
  // only a scan gives the reason.
  EXPECT_EQ(FString(drive.Path("A/KIT 2/").c_str()).FindFirst(&record, 7, "*", false), nullptr);
  EXPECT_EQ(record.name[0], '\0');
}

TEST(DruxWalkFailure, AMovedScanKeepsItsFailures) {
  KelvoDisc::Disc disc = TwoPartitionDisc();
  disc.truncateTo = StartOfB(disc);
  ImageDrive drive(disc);
  // Declared before both scans so that the path outlives the moved one as well.
  const FString root(drive.Path().c_str());
  FScan first(root, nullptr, 1, "*");
  ASSERT_NE(first.Next(), nullptr);
  // This step runs past A to B's unreadable header, so the failure is already recorded when the
  // scan is moved.
  EXPECT_EQ(first.Next(), nullptr);
  FScan moved(std::move(first));
  EXPECT_TRUE(moved.Failed());
  ASSERT_EQ(moved.FailureCount(), 1);
  EXPECT_STREQ(moved.FailedFolder(0), "B/");
  EXPECT_FALSE(first.Failed());  // NOLINT: a moved-from scan is over, with nothing to tell
  EXPECT_EQ(first.FailureCount(), 0);
}

TEST(DruxWalkFailure, TheVolumeRecordSaysWhenItsPartitionRunIsCutShort) {
  KelvoDisc::Disc cut = TwoPartitionDisc();
  cut.truncateTo = StartOfB(cut);
  const struct {
    const char* what;
    KelvoDisc::Disc disc;
    int partitions;
    // Tells a disc that really ends after one partition from one whose next header could not be
    // read; the count alone would be 1 for both.
    bool cutShort;
  } cases[] = {
      {"intact", TwoPartitionDisc(), 2, false},
      {"cut before B", cut, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDrive drive(c.disc);
    VInfo* record = FString::GetFileSystem()->GetVolumeInfo(drive.Number());
    // Stops here on null, since the checks below go through the pointer.
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->IsDrux());
    EXPECT_EQ(record->GetNumDruxPartitions(), c.partitions);
    EXPECT_EQ(record->DruxPartitionsCutShort(), c.cutShort);
  }
}

}  // namespace
