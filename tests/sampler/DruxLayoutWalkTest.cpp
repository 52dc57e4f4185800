// The layout walk for rescue tools on discs whose chains are damaged: each file's chain is
// followed as far as it goes, and the walk says why it stopped there.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo/DiscSectors.h"
#include "support/DiscImages.h"

namespace {

using Kelvo::DruxChainEnd;
using Kelvo::DruxUse;

struct Found {
  DruxUse use;
  std::string name;
  uint32_t blocks;
  uint32_t sectors;
  bool whole;
  DruxChainEnd end;
};

struct Walked {
  const std::vector<uint8_t>* bytes;
  std::vector<Found> places;
};

bool ReadSector(void* context, uint32_t sector, uint8_t* out) {
  const std::vector<uint8_t>& bytes = *static_cast<Walked*>(context)->bytes;
  if ((uint64_t(sector) + 1) * 2048 > bytes.size()) return false;
  std::memcpy(out, bytes.data() + size_t(sector) * 2048, 2048);
  return true;
}

void Report(void* context, const Kelvo::DruxPlace& place) {
  uint32_t sectors = 0;
  for (int i = 0; i < place.runCount; ++i) sectors += place.runs[i].count;
  static_cast<Walked*>(context)->places.push_back(
      {place.use, place.name, place.blocks, sectors, place.whole, place.chainEnd});
}

const Found* Named(const Walked& walked, DruxUse use, const std::string& name) {
  for (const Found& place : walked.places) {
    if (place.use == use && place.name == name) return &place;
  }
  return nullptr;
}

struct ChainCase {
  const char* what;
  std::function<void(KelvoDisc::File*)> damage;
  uint32_t blocks;  // reached
  bool whole;
  DruxChainEnd end;
};

TEST(DruxLayoutWalk, TellsHowFarEachChainGoesAndWhyItStops) {
  const ChainCase cases[] = {
      {"whole", [](KelvoDisc::File*) {}, 4, true, DruxChainEnd::kNone},
      {"loop back to the first block",
       [](KelvoDisc::File* file) {
         file->chain = KelvoDisc::Chain::Cycle;
         file->sizeField = 7 * 8192;
       },
       4, false, DruxChainEnd::kLoop},
      {"an entry past the partition",
       [](KelvoDisc::File* file) { file->chain = KelvoDisc::Chain::OutsidePartition; }, 1, false,
       DruxChainEnd::kOutside},
      {"a first block past the partition",
       [](KelvoDisc::File* file) { file->firstBlockField = 900; }, 0, false,
       DruxChainEnd::kOutside},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    KelvoDisc::File file("LONG", 'S', KelvoTest::PatternBytes(30000, 1));
    c.damage(&file);
    const KelvoDisc::Image image = KelvoDisc::Build(KelvoTest::OneVolumeDisc("VOLUME", {file}));
    Walked walked{&image.bytes, {}};
    ASSERT_TRUE(
        Kelvo::WalkDruxLayout(uint32_t(image.SectorCount()), &ReadSector, &Report, &walked));
    const Found* found = Named(walked, DruxUse::kFile, "A/VOLUME/LONG.S");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->blocks, c.blocks);
    EXPECT_EQ(found->whole, c.whole);
    EXPECT_EQ(found->end, c.end);
    // Each block reached once: a loop is not followed round again.
    EXPECT_LE(found->sectors, 4 * c.blocks);
  }
}

TEST(DruxLayoutWalk, PartitionsTellTheirSizeAndADirectoryOutsideIsNamed) {
  KelvoDisc::Disc disc = KelvoTest::TwoPartitionDisc();
  disc.partitions[0].volumes[1].directoryBlockField = 60000;
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  Walked walked{&image.bytes, {}};
  ASSERT_TRUE(Kelvo::WalkDruxLayout(uint32_t(image.SectorCount()), &ReadSector, &Report, &walked));
  const Found* header = Named(walked, DruxUse::kPartitionHeader, "B");
  ASSERT_NE(header, nullptr);
  const size_t at = size_t(image.partitionStarts[1]) * 2048;
  EXPECT_EQ(header->blocks, uint32_t(image.bytes[at] | image.bytes[at + 1] << 8));
  EXPECT_GT(header->blocks, 0u);
  const Found* outside = Named(walked, DruxUse::kDirectory, "A/KIT 2");
  ASSERT_NE(outside, nullptr);
  EXPECT_FALSE(outside->whole);
  EXPECT_EQ(outside->sectors, 0u);
  EXPECT_EQ(Named(walked, DruxUse::kFile, "A/KIT 2/HAT.S"), nullptr);
  ASSERT_NE(Named(walked, DruxUse::kDirectory, "A/KIT 1"), nullptr);
  EXPECT_TRUE(Named(walked, DruxUse::kDirectory, "A/KIT 1")->whole);
}

}  // namespace
