// Damaged and hostile sampler discs: every read stays inside the disc and the module's 32-bit
// positions, every walk ends, and what cannot be read fails cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "kelvo/VDruxInfo.h"
#include "sampler/DruxVolume.h"
#include "support/FakeCD.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;

namespace {

class TestRecord : public VDruxInfo {
 public:
  explicit TestRecord(int drive) : VDruxInfo(drive, DRIVE_ACCESS_READ) {}
  ~TestRecord() override = default;
};

const std::vector<uint8_t> kLong = KelvoTest::PatternBytes(30000, 11);

KelvoDisc::Disc BaseDisc() {
  KelvoDisc::Disc disc = KelvoTest::OneVolumeDisc(
      "VOLUME", {KelvoDisc::File("LONG", 'S', kLong), KelvoDisc::File("PROG", 'P', {1, 2, 3})});
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("OTHER", {KelvoDisc::File("HAT", 'S', {4, 5})}, 1));
  disc.partitions.push_back(b);
  return disc;
}

// Every entry a walk reports; a walk that would not end fails the test instead of hanging.
std::vector<std::string> Walk(const std::string& path, bool flattened) {
  std::vector<std::string> names;
  FString value(path.c_str());
  if (flattened) FString::IgnoreDruxPartitions();
  FScan scan(value, nullptr, 7, "*");
  while (FStat* record = scan.Next()) {
    names.push_back(record->name);
    if (names.size() > 100000) {
      ADD_FAILURE() << "the walk does not end: " << names[99990] << " " << names[99999];
      break;
    }
  }
  return names;
}

// The bytes read from a path, or none when it does not open.
std::vector<uint8_t> ReadPath(const std::string& path) {
  File* file = KelvoTest::OpenOnDisc(path);
  return file ? KelvoTest::ReadAll(file, 8192) : std::vector<uint8_t>();
}

// Everything the library does with a disc, run on a damaged one; answers what LONG read as.
std::vector<uint8_t> Exercise(const ImageDrive& drive) {
  IsDruxDisc(drive.Number());
  TestRecord record(drive.Number());
  for (int p = 0; p < record.GetNumDruxPartitions(); ++p) {
    FSDruxEntry entries[341];
    for (int v = 0; v < kDruxVolumeSlots; ++v) {
      char name[13] = {};
      std::memcpy(name, record.GetPartition(p)->Volume(v).Name(), 12);
      record.GetVolEntries(p, name, entries, 341);
    }
  }
  Walk(drive.Path(), false);
  Walk(drive.Path(), true);
  ReadPath(drive.Path("B/OTHER/HAT.S"));
  ReadPath(drive.Path("A/VOLUME/PROG.P"));
  return ReadPath(drive.Path("A/VOLUME/LONG.S"));
}

}  // namespace

TEST(DruxDamage, EveryDamageFailsCleanly) {
  struct Case {
    const char* what;
    std::function<void(KelvoDisc::Disc&)> damage;
    std::function<void(const std::vector<uint8_t>& longBytes)> check;
  };
  auto longFile = [](KelvoDisc::Disc& d) -> KelvoDisc::File& {
    return d.partitions[0].volumes[0].files[0];
  };
  auto readsNothing = [](const std::vector<uint8_t>& bytes) { EXPECT_TRUE(bytes.empty()); };
  // Reading stops at the end of the last block the chain reaches, with the file's bytes as far
  // as they go: less than the whole file, or for a size past the chain the blocks it holds.
  auto readsPrefixOnly = [](const std::vector<uint8_t>& bytes) {
    const size_t blocks = (kLong.size() + 8191) / 8192;
    EXPECT_EQ(bytes.size() % 8192, 0u);
    EXPECT_LE(bytes.size(), blocks * 8192);
    const size_t same = std::min(bytes.size(), kLong.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + long(same), kLong.begin()));
  };
  auto readsWhole = [](const std::vector<uint8_t>& bytes) { EXPECT_EQ(bytes, kLong); };
  Case cases[] = {
      {"bad checksum", [](KelvoDisc::Disc& d) { d.badChecksum = true; }, readsWhole},
      {"partition size past the image",
       [](KelvoDisc::Disc& d) { d.partitions[0].sizeField = 65535; }, readsWhole},
      {"size field 0", [](KelvoDisc::Disc& d) { d.partitions[0].sizeField = 0; }, readsNothing},
      {"no end marker", [](KelvoDisc::Disc& d) { d.endMarker = false; }, readsWhole},
      {"header words wrong", [](KelvoDisc::Disc& d) { d.partitions[0].validWords = false; },
       readsWhole},
      {"truncated in the directory", [](KelvoDisc::Disc& d) { d.truncateTo = 2048 * 5; },
       readsNothing},
      {"truncated in a file",
       [](KelvoDisc::Disc& d) { d.truncateTo = KelvoDisc::Build(d).bytes.size() - 8192 * 6 - 100; },
       nullptr},
      {"chain leaves the partition",
       [&](KelvoDisc::Disc& d) { longFile(d).chain = KelvoDisc::Chain::OutsidePartition; },
       readsPrefixOnly},
      {"chain runs in a cycle past the size",
       [&](KelvoDisc::Disc& d) {
         longFile(d).chain = KelvoDisc::Chain::Cycle;
         longFile(d).sizeField = 0xFFFFFF;
       },
       [](const std::vector<uint8_t>& bytes) {
         EXPECT_EQ(bytes.size(), 0xFFFFFFu);
         EXPECT_EQ(0, std::memcmp(bytes.data(), kLong.data(), kLong.size()));
       }},
      {"size running past the chain", [&](KelvoDisc::Disc& d) { longFile(d).sizeField = 0xFFFFFF; },
       readsPrefixOnly},
      {"first block 0", [&](KelvoDisc::Disc& d) { longFile(d).firstBlockField = 0; }, readsNothing},
      {"first block past the partition",
       [&](KelvoDisc::Disc& d) { longFile(d).firstBlockField = 65535; }, readsNothing},
      {"directory past the end",
       [](KelvoDisc::Disc& d) { d.partitions[0].volumes[0].directoryBlockField = 65535; },
       readsNothing},
      {"names outside the alphabet",
       [](KelvoDisc::Disc& d) {
         d.partitions[1].volumes[0].name =
             KelvoDisc::Name::Raw({200, 41, 11, 255, 10, 10, 10, 10, 10, 10, 10, 10});
         d.partitions[1].volumes[0].files[0].name =
             KelvoDisc::Name::Raw({255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245, 244});
       },
       readsWhole},
      {"blank and dot volume names",
       [](KelvoDisc::Disc& d) {
         d.partitions[1].volumes.push_back(
             KelvoDisc::Volume(KelvoDisc::Name(), {KelvoDisc::File("X", 'S', {1})}, 5));
         d.partitions[1].volumes.push_back(
             KelvoDisc::Volume("..", {KelvoDisc::File("Y", 'S', {1})}, 6));
         d.partitions[1].volumes.push_back(
             KelvoDisc::Volume(".", {KelvoDisc::File("Z", 'S', {1})}, 7));
       },
       readsWhole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KelvoDisc::Disc disc = BaseDisc();
    c.damage(disc);
    ImageDrive drive(disc);
    const std::vector<uint8_t> longBytes = Exercise(drive);
    if (c.check) c.check(longBytes);
  }
}

// Read in pieces that do not end on blocks, a chain that leaves the partition stops at the
// partition's bound: the piece that would cross into the block past it fails, rather than
// handing out the next partition's bytes as the file's.
TEST(DruxDamage, AChainLeavingThePartitionStopsAtItsBound) {
  KelvoDisc::Disc disc = BaseDisc();
  disc.partitions[0].volumes[0].files[0].chain = KelvoDisc::Chain::OutsidePartition;
  ImageDrive drive(disc);
  File* file = KelvoTest::OpenOnDisc(drive.Path("A/VOLUME/LONG.S"));
  ASSERT_NE(file, nullptr);
  const std::vector<uint8_t> bytes = KelvoTest::ReadAll(file, 5000);
  ASSERT_EQ(bytes.size(), 5000u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), kLong.begin()));
}

TEST(DruxDamage, WalksOfOddVolumeNamesEnd) {
  KelvoDisc::Disc disc = BaseDisc();
  disc.partitions[0].volumes.push_back(
      KelvoDisc::Volume(KelvoDisc::Name(), {KelvoDisc::File("X", 'S', {1})}, 5));
  disc.partitions[0].volumes.push_back(
      KelvoDisc::Volume("..", {KelvoDisc::File("Y", 'S', {1})}, 6));
  ImageDrive drive(disc);
  EXPECT_EQ(Walk(drive.Path(), false),
            (std::vector<std::string>{"A/", "A/VOLUME/", "A/VOLUME/LONG.S", "A/VOLUME/PROG.P", "B/",
                                      "B/OTHER/", "B/OTHER/HAT.S"}));
}

TEST(DruxDamage, NoReadReachesPastTheModulesPositions) {
  // Partitions of 65535 blocks: the sixth would start beyond 2^31 bytes.
  KelvoTest::FakeCD fake;
  constexpr int64_t kStride = 4 * 65535;
  fake.sectors = [&](int64_t sector, uint8_t* out) {
    if (sector % kStride != 0) return;
    const uint16_t words[4] = {65535, 0, 3333, 6666};
    std::memcpy(out, words, sizeof words);
    out[202 + 12] = 1;  // volume 0 in use, named 000000000000
  };
  KelvoTest::ScopedCD swap(&fake);
  TestRecord record(3);
  EXPECT_EQ(record.GetNumDruxPartitions(), 5);
  EXPECT_EQ(record.GetPartition(4)->startSector, 4 * kStride);
  EXPECT_EQ(FString("/DRUX_D/F/000000000000/X.S").Open("rb"), nullptr);
  FStat entry;
  EXPECT_EQ(FString("/DRUX_D/F/").FindFirst(&entry, 7, "*", false), nullptr);
  std::vector<std::string> names;
  FString root("/DRUX_D/");
  FScan scan(root, nullptr, 1, "*");
  while (FStat* next = scan.Next()) names.push_back(next->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A/", "B/", "C/", "D/", "E/"}));
  EXPECT_GT(fake.reads, 0);
  EXPECT_LT(fake.highestByte, int64_t(1) << 31);
}
