// The blocks a paste reads ahead itself from a medium that takes no advice (a drive): the store
// holds what the disc holds there, never more than its bound, nothing of a run that failed to
// read; and a paste through it gives the files, and the failures, of a paste without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "sampler/DruxBlockStore.h"
#include "support/DiscImages.h"
#include "support/FakeCD.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoDisc::Chain;
using KelvoTest::PatternBytes;

namespace {

constexpr int64_t kBlock = 8192;
constexpr int32_t kPartStart = 6;  // sectors: blocks are not aligned to themselves on the disc

int64_t ByteOfBlock(int block) { return DruxDisc::BlockByte(kPartStart, block); }

// Each sector's bytes say where they are.
void SectorBytes(int64_t sector, uint8_t* out) {
  for (int i = 0; i < 2048; ++i) out[i] = uint8_t((sector * 131 + i) ^ (sector >> 3));
}

std::vector<uint8_t> DiscBytes(int64_t at, int64_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint8_t sector[2048];
  for (int64_t i = 0; i < size; ++i) {
    if (i == 0 || (at + i) % 2048 == 0) SectorBytes((at + i) / 2048, sector);
    bytes[size_t(i)] = sector[(at + i) % 2048];
  }
  return bytes;
}

TEST(DruxBlockStore, HoldsTheDiscsBytesWithinItsBoundAndNothingOfARequestThatFailed) {
  struct Run {
    int first, last;
  };
  struct Case {
    const char* name;
    std::vector<Run> runs;
    int64_t bound;
    int failingBlock;       // a block one of whose sectors fails to read (-1: none)
    std::vector<Run> held;  // the runs of blocks the store holds after the fill (empty: all)
    int requests;           // the requests the fill makes
  } cases[] = {
      {"short gaps are read through", {{3, 3}, {9, 10}, {40, 40}}, 1 << 20, -1, {}, 1},
      {"a gap of a seek's worth is sought across", {{0, 1}, {66, 66}}, 1 << 20, -1, {}, 2},
      {"a gap just shorter is read through", {{0, 1}, {65, 65}}, 1 << 20, -1, {}, 1},
      {"runs longer than a request", {{0, 299}}, 4 << 20, -1, {}, 3},
      {"a request's length ends a read-through",
       {{0, 0}, {60, 60}, {120, 121}, {150, 150}},
       1 << 20,
       -1,
       {},
       2},
      {"the bound stops the fill", {{5, 7}, {20, 29}}, 6 * kBlock, -1, {{5, 7}, {20, 22}}, 1},
      {"a bad sector in a wanted block",
       {{2, 4}, {8, 12}, {100, 100}},
       1 << 20,
       10,
       {{100, 100}},
       2},
      {"a bad sector in a gap read through",
       {{2, 4}, {8, 12}, {100, 100}},
       1 << 20,
       6,
       {{100, 100}},
       2},
      {"a bad sector in a lone block", {{2, 2}, {80, 80}}, 1 << 20, 80, {{2, 2}}, 2},
      {"a bad sector outside every request", {{2, 2}, {80, 80}}, 1 << 20, 40, {}, 2},
      {"a bad sector in a long run's second request",
       {{0, 299}},
       4 << 20,
       200,
       {{0, 127}, {256, 299}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoTest::FakeCD fake;
    fake.sectors = SectorBytes;
    fake.fails = [&](int64_t sector) {
      return c.failingBlock >= 0 && sector == kPartStart + 4 * c.failingBlock + 2;
    };
    KelvoTest::ScopedCD swap(&fake);
    DruxBlockSet blocks;
    std::vector<int> wanted;
    for (const Run& run : c.runs) {
      blocks.Add(run.first, run.last);
      for (int b = run.first; b <= run.last; ++b) wanted.push_back(b);
    }
    std::vector<int> held;
    for (const Run& run : c.held) {
      for (int b = run.first; b <= run.last; ++b) held.push_back(b);
    }
    if (c.held.empty()) held = wanted;  // all of them

    DruxBlockStore store(0, c.bound);
    store.Fill(kPartStart, blocks);
    EXPECT_EQ(fake.runReads, c.requests);
    EXPECT_EQ(fake.reads, c.requests);
    EXPECT_LE(store.HeldBytes(), c.bound);
    EXPECT_EQ(store.HeldBytes(), int64_t(held.size()) * kBlock);
    for (int block : wanted) {
      SCOPED_TRACE(block);
      const bool expected = std::find(held.begin(), held.end(), block) != held.end();
      ASSERT_EQ(store.Holds(ByteOfBlock(block)), expected);
      if (!expected) continue;
      // A block taken in two pieces: the first keeps it, the last lets it go.
      std::vector<uint8_t> out(kBlock);
      ASSERT_TRUE(store.Take(ByteOfBlock(block), 0, 100, false, out.data()));
      ASSERT_TRUE(store.Take(ByteOfBlock(block), 100, kBlock - 100, true, out.data() + 100));
      EXPECT_EQ(out, DiscBytes(ByteOfBlock(block), kBlock));
      EXPECT_FALSE(store.Holds(ByteOfBlock(block)));
      EXPECT_FALSE(store.Take(ByteOfBlock(block), 0, 1, true, out.data()));
    }
    EXPECT_EQ(store.HeldBytes(), 0);
  }
}

TEST(DruxBlockStore, RefusesPiecesOutsideABlock) {
  KelvoTest::FakeCD fake;
  fake.sectors = SectorBytes;
  KelvoTest::ScopedCD swap(&fake);
  DruxBlockSet blocks;
  blocks.Add(1, 1);
  DruxBlockStore store(0);
  store.Fill(kPartStart, blocks);
  uint8_t out[16];
  EXPECT_FALSE(store.Take(ByteOfBlock(1), int32_t(kBlock) - 8, 16, true, out));
  EXPECT_FALSE(store.Take(ByteOfBlock(1), -1, 4, true, out));
  EXPECT_TRUE(store.Holds(ByteOfBlock(1)));
}

KelvoDisc::File Stored(const char* name, size_t size, uint32_t seed, Chain chain) {
  KelvoDisc::File file(name, 'S', PatternBytes(size, seed));
  file.chain = chain;
  return file;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A paste off a fake drive, which takes no advice, against the same paste off a medium that
// does (where the read-ahead only advises): the same files with the same bytes, and the same
// ones missing, whichever sectors fail.
TEST(DruxBlockStore, APasteOffADriveGivesWhatAPasteOffAnImageGives) {
  KelvoDisc::Disc disc;
  KelvoDisc::Partition a, b;
  a.volumes.push_back(KelvoDisc::Volume(
      "VOL",
      {Stored("S1", 40000, 1, Chain::Scattered), Stored("S2", 60000, 2, Chain::Scattered),
       Stored("RUN", 3 * kBlock, 3, Chain::Sequential),
       Stored("LONG", 300 * kBlock + 5, 4, Chain::Sequential),
       Stored("BROKEN", 40000, 5, Chain::OutsidePartition),
       Stored("LEFT", 40000, 7, Chain::Scattered)},
      0));
  b.volumes.push_back(KelvoDisc::Volume("OTHER", {Stored("B1", 30000, 6, Chain::Scattered)}, 1));
  disc.partitions = {a, b};
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  const std::vector<std::string> items = {"A/VOL/S2.S",  "A/VOL/S1.S",     "A/VOL/LONG.S",
                                          "A/VOL/RUN.S", "A/VOL/BROKEN.S", "B/OTHER/B1.S"};
  const int64_t partA = image.partitionStarts[0];
  auto sectorOf = [&](int entry, int nth) {
    return partA + 4 * int64_t(image.PlacementOf(0, 0, entry).blocks[size_t(nth)]) + 1;
  };
  struct Case {
    const char* name;
    int64_t failing;  // a sector whose reads fail (-1: none)
  } cases[] = {
      {"a whole disc", -1},
      {"a bad sector in a scattered file", sectorOf(1, 3)},
      {"a bad sector inside a long run", sectorOf(3, 150)},
      // Its blocks lie among those pasted: a request that reads through them fails.
      {"a bad sector in a file left out of the paste", sectorOf(5, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pasted[2];
    int reads[2] = {0, 0};
    for (int drive = 0; drive < 2; ++drive) {
      KelvoTest::FakeCD fake;
      fake.takesAdvice = drive == 1;
      fake.sectors = [&](int64_t sector, uint8_t* out) {
        if (uint64_t(sector) < image.SectorCount()) {
          std::memcpy(out, image.bytes.data() + sector * 2048, 2048);
        }
      };
      fake.fails = [&](int64_t sector) { return sector == c.failing; };
      KelvoTest::ScopedCD swap(&fake);
      KelvoTest::TempDrive host;
      FCutCopyParams selection(nullptr, 0, FString("/DRUX_D/"));
      for (const std::string& item : items) ASSERT_EQ(selection.AppendFile(item.c_str()), 0);
      selection.Paste(FString(host.Host().c_str()));
      // Off the drive nothing is advised: the paste read ahead itself.
      if (drive == 0) {
        EXPECT_TRUE(fake.advised.empty());
      }
      reads[drive] = fake.reads;
      for (const std::string& item : items) {
        pasted[drive].push_back(host.Exists(item) ? Contents(host.Path(item)) : "(missing)");
      }
    }
    EXPECT_EQ(pasted[0], pasted[1]);
    // The drive's scattered blocks came in long requests, not one by one.
    if (c.failing < 0) {
      EXPECT_LT(reads[0], reads[1]);
    }
    // And the image's paste has what the disc holds, where nothing failed.
    const std::vector<uint8_t>& s1 = disc.partitions[0].volumes[0].files[0].data;
    EXPECT_EQ(pasted[0][1], std::string(s1.begin(), s1.end()));
  }
}

}  // namespace
