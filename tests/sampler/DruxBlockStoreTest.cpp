// The blocks a paste reads ahead itself from a medium that takes no advice (a drive): the store
// holds what the disc holds there, never more than its bound, nothing of a request that failed
// to read, and reads through short gaps in few requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sampler/DruxBlockStore.h"
#include "support/FakeCD.h"

using namespace Kelvo;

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

}  // namespace
