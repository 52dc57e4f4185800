// Sampler file reads on a damaged disc: a chain that breaks fails the read, and the file
// reports Failed().
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kelvo/File.h"
#include "sampler/SamplerDrive.h"

using namespace Kelvo;
using KelvoTest::OpenOnDisc;
using KelvoTest::SamplerDrive;

namespace {

// Four blocks, the last one partial, in scattered order.
const std::vector<uint8_t> kLong = KelvoTest::PatternBytes(30000, 21);

KelvoDisc::Disc LongDisc() {
  return KelvoTest::OneVolumeDisc("VOLUME", {KelvoDisc::File("LONG", 'S', kLong)});
}

// What one read of the whole file in pieces of 5000 bytes got.
struct Outcome {
  std::vector<uint8_t> bytes;  // what the answered counts delivered
  bool failed = false;         // Failed() after the read that answered 0
  long position = 0;           // Tell() then
};

bool IsPrefixOfLong(const std::vector<uint8_t>& bytes) {
  return bytes.size() <= kLong.size() && std::equal(bytes.begin(), bytes.end(), kLong.begin());
}

Outcome ReadUntilZero(File* file) {
  Outcome outcome;
  std::vector<uint8_t> piece(5000);
  for (long got; (got = file->Read(long(piece.size()), piece.data())) > 0;) {
    outcome.bytes.insert(outcome.bytes.end(), piece.begin(), piece.begin() + got);
  }
  outcome.failed = file->Failed();
  outcome.position = file->Tell();
  return outcome;
}

TEST(DruxFileFaults, DamagedChainsReportFailed) {
  auto longFile = [](KelvoDisc::Disc& d) -> KelvoDisc::File& {
    return d.partitions[0].volumes[0].files[0];
  };
  struct Case {
    const char* what;
    std::function<void(KelvoDisc::Disc&)> damage;
    bool failed;
  } cases[] = {
      {"whole", [](KelvoDisc::Disc&) {}, false},
      {"chain leaves the partition",
       [&](KelvoDisc::Disc& d) { longFile(d).chain = KelvoDisc::Chain::OutsidePartition; }, true},
      {"size running past the chain", [&](KelvoDisc::Disc& d) { longFile(d).sizeField = 0xFFFFFF; },
       true},
      {"first block 0", [&](KelvoDisc::Disc& d) { longFile(d).firstBlockField = 0; }, true},
      {"first block past the partition",
       [&](KelvoDisc::Disc& d) { longFile(d).firstBlockField = 65535; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KelvoDisc::Disc disc = LongDisc();
    c.damage(disc);
    SamplerDrive drive(disc);
    File* file = OpenOnDisc(drive.Path("A/VOLUME/LONG.S"));
    ASSERT_NE(file, nullptr);
    const Outcome outcome = ReadUntilZero(file);
    EXPECT_EQ(outcome.failed, c.failed);
    if (c.failed) {
      EXPECT_TRUE(IsPrefixOfLong(outcome.bytes));
    } else {
      EXPECT_EQ(outcome.bytes, kLong);
    }
    file->Close();
  }
}

}  // namespace
