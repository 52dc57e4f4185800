// The map of a file's blocks made by the chain table's walk, against the chain followed entry by
// entry in the image's own table: chains broken, looped or led away at every offset that the
// walk's checks of several entries at once may step over, up to the partition's last block and
// across the stretches in which the table is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelvo/FSDrux.h"
#include "kelvo/FString.h"
#include "sampler/DruxBlockMap.h"
#include "sampler/OpenDruxFile.h"
#include "support/DiscImages.h"
#include "support/ImageDrive.h"

using namespace Kelvo;

namespace {

constexpr uint32_t kPartBlocks = 4200;  // two stretches of the table
constexpr int kFileBlocks = 24;

// Chain entries written over the built table: (block, the block after it).
using Edits = std::vector<std::pair<uint32_t, uint32_t>>;

struct ChainCase {
  std::string what;
  int blocks;  // the file's size in blocks
  // The edits, given the file's blocks in chain order (one run).
  std::function<Edits(const std::vector<uint16_t>& chain)> edits;
};

// Entries from `from` on naming the block after each, up to `to`, whose entry names `last`.
Edits RunTo(uint32_t from, uint32_t to, uint32_t last) {
  Edits edits;
  for (uint32_t block = from; block < to; ++block) edits.push_back({block, block + 1});
  edits.push_back({to, last});
  return edits;
}

std::vector<ChainCase> Cases() {
  std::vector<ChainCase> cases;
  for (int blocks : {1, 2, 7, 8, 9, 16, 17, kFileBlocks}) {
    cases.push_back({"one run of " + std::to_string(blocks), blocks,
                     [](const std::vector<uint16_t>&) { return Edits(); }});
  }
  for (int k : {0, 1, 3, 6, 7, 8, 9, 14, 15, 16, 17, kFileBlocks - 2, kFileBlocks - 1}) {
    const std::string at = " at " + std::to_string(k);
    const auto to = [k](std::function<uint32_t(const std::vector<uint16_t>&)> next) {
      return [k, next](const std::vector<uint16_t>& chain) {
        return Edits{{chain[size_t(k)], next(chain)}};
      };
    };
    cases.push_back({"ends on block 0" + at, kFileBlocks, to([](auto&) { return 0u; })});
    cases.push_back(
        {"leads past the partition" + at, kFileBlocks, to([](auto&) { return kPartBlocks; })});
    cases.push_back({"names 0xFFFF" + at, kFileBlocks, to([](auto&) { return 0xFFFFu; })});
    cases.push_back({"skips a block" + at, kFileBlocks,
                     to([k](auto& chain) { return chain[size_t(k)] + 2u; })});
    cases.push_back({"loops to the first block" + at, kFileBlocks,
                     to([](auto& chain) { return uint32_t(chain[0]); })});
    cases.push_back({"loops on itself" + at, kFileBlocks,
                     to([k](auto& chain) { return uint32_t(chain[size_t(k)]); })});
    cases.push_back({"steps back one" + at, kFileBlocks,
                     to([k](auto& chain) { return chain[size_t(k)] - 1u; })});
    cases.push_back({"runs on to the partition's last block, then past it" + at, kFileBlocks,
                     [k](const std::vector<uint16_t>& chain) {
                       Edits edits = RunTo(kPartBlocks - 13, kPartBlocks - 1, kPartBlocks);
                       edits.push_back({chain[size_t(k)], kPartBlocks - 13});
                       return edits;
                     }});
    cases.push_back({"runs across the table's stretches" + at, kFileBlocks,
                     [k](const std::vector<uint16_t>& chain) {
                       Edits edits = RunTo(4090, 4105, 0);
                       edits.push_back({chain[size_t(k)], 4090});
                       return edits;
                     }});
  }
  return cases;
}

// The file's blocks, followed entry by entry through `table` as far as `wanted` blocks.
std::vector<uint32_t> FollowedOneByOne(const uint8_t* table, uint32_t first, int wanted) {
  std::vector<uint32_t> blocks;
  for (uint32_t block = first; block > 0 && block < kPartBlocks && int(blocks.size()) < wanted;
       block = DruxLayout::LoadU16(table + 2 * block)) {
    blocks.push_back(block);
  }
  return blocks;
}

std::vector<uint32_t> MappedBlocks(const DruxBlockMap& map) {
  std::vector<uint32_t> blocks;
  for (int32_t r = 0; r < map.RunCount(); ++r) {
    const DruxBlockMap::Run run = map.RunAt(r);
    for (int32_t index = run.index; index < run.end; ++index) {
      blocks.push_back(uint32_t(run.block + index - run.index));
    }
  }
  return blocks;
}

TEST(DruxChainTable, MapsEveryChainAsItsEntriesOneByOne) {
  const std::vector<ChainCase> cases = Cases();
  KelvoDisc::Disc disc;
  disc.partitions.emplace_back();
  disc.partitions[0].sizeBlocks = kPartBlocks;
  std::vector<KelvoDisc::File> files;
  for (size_t i = 0; i < cases.size(); ++i) {
    KelvoDisc::File file("F" + std::to_string(i), 'S',
                         KelvoTest::PatternBytes(size_t(cases[i].blocks) * kDruxBlockSize, 1));
    file.chain = KelvoDisc::Chain::Sequential;
    files.push_back(file);
  }
  disc.partitions[0].volumes.push_back(KelvoDisc::Volume("VOL", files));
  KelvoDisc::Image image = KelvoDisc::Build(disc);

  const size_t partByte = size_t(image.partitionStarts[0]) * KelvoDisc::kSectorSize;
  uint8_t* table = image.bytes.data() + partByte + DruxLayout::kPartChainTable;
  uint32_t usedBlocks = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::vector<uint16_t>& chain = image.PlacementOf(0, 0, int(i)).blocks;
    ASSERT_EQ(chain.size(), size_t(cases[i].blocks));
    ASSERT_EQ(chain.back() - chain.front() + 1, cases[i].blocks) << "not one run";
    usedBlocks = std::max(usedBlocks, uint32_t(chain.back()) + 1);
    for (const auto& [block, next] : cases[i].edits(chain)) {
      table[2 * block] = uint8_t(next);
      table[2 * block + 1] = uint8_t(next >> 8);
    }
  }
  // The blocks past the files hold nothing read here.
  image.bytes.resize(partByte + size_t(usedBlocks) * kDruxBlockSize);
  table = image.bytes.data() + partByte + DruxLayout::kPartChainTable;

  KelvoTest::ImageDrive drive(image.bytes);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    DruxFilePlace place;
    ASSERT_TRUE(
        FindDruxFile(FString(drive.Path("A/VOL/F" + std::to_string(i) + ".S").c_str()), &place));
    ASSERT_EQ(place.partBlocks, int32_t(kPartBlocks));
    const std::unique_ptr<DruxBlockMap> map = DruxBlockMap::Make(place);
    ASSERT_NE(map, nullptr);
    const std::vector<uint32_t> expected =
        FollowedOneByOne(table, uint32_t(place.firstBlock), cases[i].blocks);
    EXPECT_EQ(MappedBlocks(*map), expected);
    EXPECT_EQ(map->Mapped(), int32_t(expected.size()));
  }
}

}  // namespace
