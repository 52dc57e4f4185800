// Read-ahead advice for a paste off a sampler disc: the blocks of all the files a paste reads,
// advised ahead of the copy in disc order, merged and each once, inside the medium; the files
// read under the plan advise nothing again, others their own blocks; the bytes pasted stay
// those of the disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "sampler/DruxReadAhead.h"
#include "sampler/OpenDruxFile.h"
#include "support/DiscImages.h"
#include "support/FakeCD.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoDisc::Chain;
using KelvoTest::PatternBytes;

namespace {

constexpr int64_t kBlock = 8192;
using Ranges = std::vector<std::pair<int64_t, int64_t>>;

KelvoDisc::File Stored(const char* name, size_t size, uint32_t seed, Chain chain) {
  KelvoDisc::File file(name, 'S', PatternBytes(size, seed));
  file.chain = chain;
  return file;
}

// One file of the disc below: where it is described and which of its blocks a reader reaches.
struct Described {
  const char* item;  // relative to the disc's root
  int partition;
  int entry;
  bool broken;  // its chain leaves the partition after the first block
};

// Partition A: two scattered files whose blocks interleave, a short run, a run longer than the
// kernel's own read-ahead (advice a lone file leaves out), a chain that leaves the partition.
// Partition B: one scattered file.
const Described kFiles[] = {
    {"A/VOL/S1.S", 0, 0, false},   {"A/VOL/S2.S", 0, 1, false},    {"A/VOL/RUN.S", 0, 2, false},
    {"A/VOL/LONG.S", 0, 3, false}, {"A/VOL/BROKEN.S", 0, 4, true}, {"B/OTHER/B1.S", 1, 0, false},
};

KelvoDisc::Disc Disc() {
  KelvoDisc::Disc disc;
  KelvoDisc::Partition a, b;
  a.volumes.push_back(KelvoDisc::Volume(
      "VOL",
      {Stored("S1", 40000, 1, Chain::Scattered), Stored("S2", 60000, 2, Chain::Scattered),
       Stored("RUN", 3 * kBlock, 3, Chain::Sequential),
       Stored("LONG", 30 * kBlock, 4, Chain::Sequential),
       Stored("BROKEN", 40000, 5, Chain::OutsidePartition)},
      0));
  b.volumes.push_back(KelvoDisc::Volume("OTHER", {Stored("B1", 30000, 6, Chain::Scattered)}, 1));
  disc.partitions = {a, b};
  return disc;
}

class PasteAdvice : public ::testing::Test {
 protected:
  PasteAdvice() : m_disc(Disc()), m_image(KelvoDisc::Build(m_disc)), m_swap(&m_fake) {
    m_fake.sectors = [this](int64_t sector, uint8_t* out) {
      if (uint64_t(sector) < m_image.SectorCount()) {
        std::memcpy(out, m_image.bytes.data() + sector * 2048, 2048);
      }
    };
  }

  const Described& File(const std::string& item) const {
    for (const Described& file : kFiles) {
      if (item == file.item) return file;
    }
    ADD_FAILURE() << item << " is not described";
    return kFiles[0];
  }

  // The blocks a reader of `file` reaches.
  std::vector<uint16_t> BlocksOf(const Described& file) const {
    std::vector<uint16_t> blocks = m_image.PlacementOf(file.partition, 0, file.entry).blocks;
    if (file.broken) blocks.resize(1);
    return blocks;
  }

  // The disc ranges of the blocks of `items`, partition by partition in disc order, each
  // sorted and merged, runs at most `gap` blocks apart advised as one. Blocks in `*covered`
  // (partition, block) are left out, and those of the ranges are added to it.
  Ranges RangesOf(const std::vector<std::string>& items, int gap = 0,
                  std::set<std::pair<int, int>>* covered = nullptr) const {
    Ranges ranges;
    for (int partition = 0; partition < 2; ++partition) {
      std::set<int> blocks;
      for (const std::string& item : items) {
        const Described& file = File(item);
        if (file.partition != partition) continue;
        for (uint16_t block : BlocksOf(file)) {
          if (!covered || !covered->count({partition, block})) blocks.insert(block);
        }
      }
      const int64_t start = int64_t(m_image.partitionStarts[size_t(partition)]) * 2048;
      int last = -1;
      for (int block : blocks) {
        const int64_t at = start + block * kBlock;
        if (!ranges.empty() && last >= 0 && block - last - 1 <= gap) {
          ranges.back().second = at + kBlock - ranges.back().first;
        } else {
          ranges.push_back({at, kBlock});
        }
        for (int b = last >= 0 && block - last - 1 <= gap ? last + 1 : block; covered && b <= block;
             ++b) {
          covered->insert({partition, b});
        }
        last = block;
      }
    }
    return ranges;
  }

  Ranges Advised() const {
    Ranges advised;
    for (const CDRange& range : m_fake.advised) advised.push_back({range.offset, range.size});
    return advised;
  }

  void ForgetAdvice() {
    m_fake.advised.clear();
    m_fake.adviceCalls = 0;
  }

  KelvoDisc::Disc m_disc;
  KelvoDisc::Image m_image;
  KelvoTest::FakeCD m_fake;
  KelvoTest::ScopedCD m_swap;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PasteAdvice, APasteAdvisesTheBlocksOfAllItsFilesOnceInDiscOrder) {
  const std::vector<std::string> partitionA = {"A/VOL/S1.S", "A/VOL/S2.S", "A/VOL/RUN.S",
                                               "A/VOL/LONG.S", "A/VOL/BROKEN.S"};
  struct Case {
    const char* name;
    std::vector<std::string> items;  // relative to the disc's root
    int calls;                       // one piece of advice per partition
  } cases[] = {
      {"one volume", partitionA, 1},
      {"the same, listed backwards", {partitionA.rbegin(), partitionA.rend()}, 1},
      {"the whole disc, folders too",
       {"A/", "A/VOL/", "A/VOL/S1.S", "A/VOL/S2.S", "A/VOL/RUN.S", "A/VOL/LONG.S", "A/VOL/BROKEN.S",
        "B/", "B/OTHER/", "B/OTHER/B1.S"},
       2},
      {"a file of each partition", {"B/OTHER/B1.S", "A/VOL/S2.S"}, 2},
  };
  ASSERT_GT(RangesOf({"A/VOL/S1.S", "A/VOL/S2.S"}).size(), RangesOf({"A/VOL/S1.S"}).size())
      << "the scattered files do not interleave";
  ASSERT_LT(RangesOf({"A/VOL/S2.S"}, DruxReadAhead::kBridgedGap).size(),
            RangesOf({"A/VOL/S2.S"}).size())
      << "no gap is short enough to bridge";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvoTest::TempDrive host;
    FCutCopyParams selection(nullptr, 0, FString("/DRUX_D/"));
    std::vector<std::string> files;
    for (const std::string& item : c.items) {
      ASSERT_EQ(selection.AppendFile(item.c_str()), 0);
      if (item.back() != '/') files.push_back(item);
    }
    ForgetAdvice();
    EXPECT_EQ(selection.Paste(FString(host.Host().c_str())), 0);

    // Every block once: the ranges are those of the union, short gaps bridged, and nothing
    // comes twice.
    EXPECT_EQ(Advised(), RangesOf(files, DruxReadAhead::kBridgedGap));
    EXPECT_EQ(m_fake.adviceCalls, c.calls);
    for (const std::string& item : files) {
      SCOPED_TRACE(item);
      const Described& file = File(item);
      if (file.broken) {
        EXPECT_FALSE(host.Exists(item));
        continue;
      }
      const std::vector<uint8_t>& data =
          m_disc.partitions[size_t(file.partition)].volumes[0].files[size_t(file.entry)].data;
      EXPECT_EQ(Contents(host.Path(item)), std::string(data.begin(), data.end()));
    }
  }
}

// A paste off a drive, which takes no advice and so reads through the plan's store, against the
// same paste off a medium that takes it: the same files with the same bytes, and the same ones
// missing, wherever a sector fails; a request of the store that reads through a bad sector of
// a file left out of the paste keeps nothing, and the files around it are read without it.
TEST_F(PasteAdvice, APasteOffADriveGivesWhatAPasteOffAnImageGives) {
  const std::vector<std::string> items = {"A/VOL/S2.S", "A/VOL/LONG.S", "A/VOL/RUN.S",
                                          "A/VOL/BROKEN.S", "B/OTHER/B1.S"};
  auto sectorOf = [&](const char* item, int nth) {
    const Described& file = File(item);
    return int64_t(m_image.partitionStarts[size_t(file.partition)]) +
           4 * int64_t(BlocksOf(file)[size_t(nth)]) + 1;
  };
  struct Case {
    const char* name;
    int64_t failing;  // a sector whose reads fail (-1: none)
  } cases[] = {
      {"a whole disc", -1},
      {"a bad sector in a scattered file", sectorOf("A/VOL/S2.S", 3)},
      {"a bad sector inside a run", sectorOf("A/VOL/LONG.S", 15)},
      {"a bad sector in a file left out of the paste", sectorOf("A/VOL/S1.S", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pasted[2];
    int reads[2] = {0, 0};
    int failed[2] = {0, 0};  // reads that met the bad sector
    for (int drive = 0; drive < 2; ++drive) {
      m_fake.takesAdvice = drive == 1;
      m_fake.fails = [&](int64_t sector) { return sector == c.failing && ++failed[drive] > 0; };
      m_fake.reads = 0;
      ForgetAdvice();
      KelvoTest::TempDrive host;
      FCutCopyParams selection(nullptr, 0, FString("/DRUX_D/"));
      for (const std::string& item : items) ASSERT_EQ(selection.AppendFile(item.c_str()), 0);
      selection.Paste(FString(host.Host().c_str()));
      // Off the drive nothing is advised: the paste read ahead itself.
      if (drive == 0) {
        EXPECT_TRUE(m_fake.advised.empty());
      }
      reads[drive] = m_fake.reads;
      for (const std::string& item : items) {
        pasted[drive].push_back(host.Exists(item) ? Contents(host.Path(item)) : "(missing)");
      }
    }
    EXPECT_EQ(pasted[0], pasted[1]);
    // The drive's scattered blocks came in long requests, not one by one.
    if (c.failing < 0) {
      EXPECT_LT(reads[0], reads[1]);
    } else {
      // Even the file left out of the paste: the store read through it.
      EXPECT_GT(failed[0], 0);
    }
    // And what did not fail is what the disc holds.
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i]);
      const Described& file = File(items[i]);
      const std::vector<uint16_t> blocks = BlocksOf(file);
      const int64_t start = m_image.partitionStarts[size_t(file.partition)];
      const bool damaged =
          file.broken || std::any_of(blocks.begin(), blocks.end(), [&](uint16_t block) {
            const int64_t first = start + 4 * int64_t(block);
            return c.failing >= first && c.failing < first + 4;
          });
      if (damaged) continue;
      const std::vector<uint8_t>& data =
          m_disc.partitions[size_t(file.partition)].volumes[0].files[size_t(file.entry)].data;
      EXPECT_EQ(pasted[0][i], std::string(data.begin(), data.end()));
    }
  }
}

// The read-ahead on its own, with a window of a few blocks: the files in a row named by index.
class ReadAheadWindow : public PasteAdvice {
 protected:
  static constexpr const char* kRow[] = {"A/VOL/S1.S", "A/VOL/RUN.S", "A/VOL/S2.S", "A/VOL/LONG.S",
                                         "B/OTHER/B1.S"};
  static constexpr int kCount = 5;

  static bool PathOf(int32_t index, FString* path) {
    *path = FString((std::string("/DRUX_D/") + kRow[index]).c_str());
    return true;
  }
};

TEST_F(ReadAheadWindow, EachFileIsAdvisedBeforeItIsReadAndNoFurtherThanTheWindow) {
  // S1 (40000 bytes) and RUN (24576) fill the first window of 64000 bytes. Past S1 less than
  // half of it is left, and S2 (60000) comes; past RUN half of it is still there. LONG and B1
  // come when they are next, a window each.
  const int64_t window = 64000;
  DruxReadAhead ahead(kCount, &PathOf, window);
  std::set<std::pair<int, int>> covered;
  struct Step {
    int index;
    std::vector<std::string> advised;  // the files whose blocks this step advises
  } steps[] = {
      {0, {kRow[0], kRow[1]}}, {1, {kRow[2]}}, {2, {}}, {3, {kRow[3]}}, {4, {kRow[4]}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(kRow[step.index]);
    ForgetAdvice();
    ahead.Before(step.index);
    // Never a block twice, nor one a bridged gap took in before.
    EXPECT_EQ(Advised(), RangesOf(step.advised, DruxReadAhead::kBridgedGap, &covered));
  }
}

TEST_F(ReadAheadWindow, AFileReadUnderThePlanAdvisesOnlyWhatThePlanHasNot) {
  DruxReadAhead ahead(kCount, &PathOf, 64000);  // S1 and RUN
  ahead.Before(0);
  std::set<std::pair<int, int>> planned;
  RangesOf({kRow[0], kRow[1]}, DruxReadAhead::kBridgedGap, &planned);
  struct Case {
    const char* item;
    std::vector<std::string> advised;
  } cases[] = {
      {"A/VOL/S1.S", {}},              // advised by the read-ahead
      {"A/VOL/S2.S", {"A/VOL/S2.S"}},  // not yet: its own blocks outside the planned sweep
      {"A/VOL/S2.S", {}},              // and never twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ForgetAdvice();
    Kelvo::File* file = OpenDruxFile(FString((std::string("/DRUX_D/") + c.item).c_str()), &ahead);
    ASSERT_NE(file, nullptr);
    file->Close();
    EXPECT_EQ(Advised(), RangesOf(c.advised, 0, &planned));
  }
}

TEST_F(ReadAheadWindow, AFileOpenedOutsideThePlanAdvisesItsOwnBlocks) {
  // A plan changes only the reads it is handed to: not a file that the paste's callback, say,
  // opens meanwhile, nor one opened after the plan ends.
  auto opened = [&]() {
    ForgetAdvice();
    Kelvo::File* file = FString("/DRUX_D/A/VOL/S1.S").Open("rb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) file->Close();
    return Advised();
  };
  {
    DruxReadAhead ahead(kCount, &PathOf);
    ahead.Before(0);
    SCOPED_TRACE("while the plan lives");
    EXPECT_EQ(opened(), RangesOf({"A/VOL/S1.S"}));
  }
  SCOPED_TRACE("once it ends");
  EXPECT_EQ(opened(), RangesOf({"A/VOL/S1.S"}));
}

// Off a drive, which takes no advice, the plan reads its windows into a store itself: a window
// holds the files of one partition, as many as the bound has room for by their blocks (a file
// larger than it on its own), and the next comes once the reader reaches the first file past it.
TEST_F(ReadAheadWindow, OffADriveEachWindowIsOnePartitionsFilesWithinTheBound) {
  m_fake.takesAdvice = false;
  struct Step {
    int index;
    std::vector<std::string> held;  // the files the store holds after this step
  };
  struct Case {
    const char* name;
    int64_t window;
    std::vector<Step> steps;
  } cases[] = {
      // B1 is in the next partition: the first window ends before it.
      {"a partition a window",
       DruxReadAhead::kWindow,
       {{0, {kRow[0], kRow[1], kRow[2], kRow[3]}},
        {3, {kRow[0], kRow[1], kRow[2], kRow[3]}},
        {4, {kRow[4]}}}},
      // S1's 5 blocks and RUN's 3 fill 70000 bytes; S2's 8 do not fit beside them, LONG's 30
      // not beside S2's; LONG comes alone, larger than the bound.
      {"windows bounded by their blocks",
       70000,
       {{0, {kRow[0], kRow[1]}},
        {1, {kRow[0], kRow[1]}},
        {2, {kRow[2]}},
        {3, {kRow[3]}},
        {4, {kRow[4]}}}},
      // S1's 40000 bytes and RUN's 24576 would fit in 65000, but not their 8 blocks.
      {"blocks, not bytes, fill a window", 65000, {{0, {kRow[0]}}, {1, {kRow[1]}}}},
  };
  const int drive = 'D' - 'A';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DruxReadAhead ahead(kCount, &PathOf, c.window);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(kRow[step.index]);
      ahead.Before(step.index);
      EXPECT_TRUE(m_fake.advised.empty());
      const DruxBlockStore* store = ahead.StoreFor(drive);
      ASSERT_NE(store, nullptr);
      int64_t held = 0;
      for (const char* item : kRow) {
        SCOPED_TRACE(item);
        const Described& file = File(item);
        const bool expected =
            std::find(step.held.begin(), step.held.end(), item) != step.held.end();
        const int64_t start = int64_t(m_image.partitionStarts[size_t(file.partition)]) * 2048;
        for (uint16_t block : BlocksOf(file)) {
          EXPECT_EQ(store->Holds(start + block * kBlock), expected) << block;
        }
        if (expected) held += int64_t(BlocksOf(file).size()) * kBlock;
      }
      EXPECT_EQ(store->HeldBytes(), held);
    }
  }
}

}  // namespace
