// The disc builder lays out what it is told: names, headers, tables, chains, damage and the
// written forms. Fields are read back here straight from the image bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "support/DiscImages.h"
#include "support/TempFolder.h"

namespace {

using namespace KelvoDisc;
using KelvoTest::PatternBytes;

uint32_t U16(const std::vector<uint8_t>& b, uint64_t at) { return b.at(at) | (b.at(at + 1) << 8); }
uint32_t U32(const std::vector<uint8_t>& b, uint64_t at) {
  return U16(b, at) | (U16(b, at + 2) << 16);
}

uint64_t PartByte(const Image& image, int partition, uint64_t offset) {
  return uint64_t(image.partitionStarts.at(partition)) * kSectorSize + offset;
}

// Follows the chain table from the directory entry, as a reader would, and gathers the file.
std::vector<uint8_t> ReadFileThroughChain(const Image& image, int partition, uint32_t dirBlock,
                                          int entry, std::vector<uint32_t>* blocks = nullptr) {
  uint64_t dir = PartByte(image, partition, uint64_t(dirBlock) * kBlockSize + 24 * entry);
  uint32_t size =
      image.bytes.at(dir + 17) | (image.bytes.at(dir + 18) << 8) | (image.bytes.at(dir + 19) << 16);
  uint32_t block = U16(image.bytes, dir + 20);
  std::vector<uint8_t> data;
  while (data.size() < size) {
    if (blocks) blocks->push_back(block);
    uint64_t at = PartByte(image, partition, uint64_t(block) * kBlockSize);
    size_t take = std::min<size_t>(kBlockSize, size - data.size());
    data.insert(data.end(), image.bytes.begin() + at, image.bytes.begin() + at + take);
    block = U16(image.bytes, PartByte(image, partition, 1802 + 2 * block));
  }
  return data;
}

TEST(DiscBuilderName, EncodesTextIntoTheAlphabetPaddedWithSpaces) {
  struct Case {
    const char* text;
    std::array<uint8_t, 12> bytes;
  } cases[] = {
      {"SAMPLE 1", {29, 11, 23, 26, 22, 15, 10, 1, 10, 10, 10, 10}},
      {"sample 1", {29, 11, 23, 26, 22, 15, 10, 1, 10, 10, 10, 10}},
      {"#+-.09AZ", {37, 38, 39, 40, 0, 9, 11, 36, 10, 10, 10, 10}},
      {"", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"ABCDEFGHIJKL", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Name(c.text).bytes, c.bytes);
  }
}

TEST(DiscBuilderName, RefusesTextItCannotEncode) {
  for (const char* text : {"ABCDEFGHIJKLM", "KICK_1", "KICK/1", "K\xC3\x84"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Name{text}, std::invalid_argument);
  }
}

TEST(DiscBuilderLayout, PartitionsFollowOneAnotherAndEndWithAZeroSizeHeader) {
  Disc disc;
  for (uint32_t size : {100u, 50u, 10u}) {
    Partition part;
    part.sizeBlocks = size;
    disc.partitions.push_back(part);
  }
  Image image = Build(disc);
  EXPECT_EQ(image.partitionStarts, (std::vector<uint32_t>{0, 400, 600}));
  EXPECT_EQ(U16(image.bytes, 0), 100u);
  EXPECT_EQ(U16(image.bytes, 400 * kSectorSize), 50u);
  EXPECT_EQ(U16(image.bytes, 600 * kSectorSize), 10u);
  ASSERT_EQ(image.SectorCount(), 641u);  // the end marker is one more sector
  EXPECT_EQ(U16(image.bytes, 640 * kSectorSize), 0u);

  disc.endMarker = false;
  EXPECT_EQ(Build(disc).SectorCount(), 640u);
}

TEST(DiscBuilderLayout, HeadersCarryTheMagicWordsAndPartitionAChecksum) {
  Disc disc = KelvoTest::OneVolumeDisc("VOL", {});
  disc.partitions[0].headerFill = 0x5A;
  Image good = Build(disc);
  EXPECT_EQ(U16(good.bytes, 2), 0u);
  EXPECT_EQ(U16(good.bytes, 4), 3333u);
  EXPECT_EQ(U16(good.bytes, 6), 6666u);
  EXPECT_EQ(good.bytes[100], 0x5A);
  uint32_t sum = 0;
  for (int at = 0; at < 198; at += 2) sum += U16(good.bytes, at);
  EXPECT_EQ(U32(good.bytes, 198), sum);
  EXPECT_EQ(HeaderChecksum(good.bytes.data()), sum);

  disc.badChecksum = true;
  EXPECT_EQ(U32(Build(disc).bytes, 198), sum + 1);

  disc.badChecksum = false;
  disc.partitions[0].validWords = false;
  Image bad = Build(disc);
  EXPECT_NE(U16(bad.bytes, 4), 3333u);
  EXPECT_EQ(U32(bad.bytes, 198), HeaderChecksum(bad.bytes.data()));
}

TEST(DiscBuilderLayout, VolumeTableEntriesLandAtTheirIndexes) {
  Disc disc;
  Partition part;
  part.volumes.push_back(Volume("FIRST", {}, 0));
  part.volumes.push_back(Volume("UNUSED", {}, 7));
  part.volumes.back().inUse = false;
  part.volumes.push_back(Volume("LAST", {}, 99));
  disc.partitions.push_back(part);
  Image image = Build(disc);
  struct Case {
    int index;
    const char* name;
    uint8_t inUse;
    size_t volume;
  } cases[] = {{0, "FIRST", 1, 0}, {7, "UNUSED", 0, 1}, {99, "LAST", 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t at = 202 + 16 * c.index;
    Name name(c.name);
    EXPECT_TRUE(std::equal(name.bytes.begin(), name.bytes.end(), image.bytes.begin() + at));
    EXPECT_EQ(image.bytes[at + 12], c.inUse);
    EXPECT_EQ(U16(image.bytes, at + 14), image.directoryBlocks.at(c.volume));
  }
  // An untouched entry stays zero.
  EXPECT_EQ(image.bytes[202 + 16 * 50], 0);

  part.volumes.push_back(Volume("TWICE", {}, 99));
  disc.partitions[0] = part;
  EXPECT_THROW(Build(disc), std::invalid_argument);
}

TEST(DiscBuilderLayout, DirectoryEntriesHoldEveryFieldAsGiven) {
  File sample("KICK", 0xF3, PatternBytes(20000, 1), 17);
  sample.kept = {1, 2, 3, 4};
  File ender("", 0, {}, 0);
  File odd("ODD", 0x21, PatternBytes(5, 2), 200);
  Disc disc = KelvoTest::OneVolumeDisc("VOL", {sample, ender, odd});
  Image image = Build(disc);
  uint64_t dir = PartByte(image, 0, uint64_t(image.directoryBlocks[0]) * kBlockSize);
  EXPECT_EQ(image.bytes[dir + 12], 1);
  EXPECT_EQ(image.bytes[dir + 15], 4);
  EXPECT_EQ(image.bytes[dir + 16], 0xF3);
  EXPECT_EQ(U16(image.bytes, dir + 17) | (image.bytes[dir + 19] << 16), 20000u);
  EXPECT_EQ(U16(image.bytes, dir + 20), image.PlacementOf(0, 0, 0).blocks.front());
  EXPECT_EQ(image.bytes[dir + 23], 17);
  EXPECT_EQ(image.bytes[dir + 24 + 16], 0);
  EXPECT_EQ(image.bytes[dir + 48 + 16], 0x21);
  EXPECT_EQ(image.bytes[dir + 48 + 23], 200);
  EXPECT_EQ(image.bytes[dir + 72 + 16], 0);  // after the last file: the end of the directory
}

TEST(DiscBuilderLayout, FileContentsFollowTheirChain) {
  struct Case {
    const char* what;
    Chain chain;
    size_t size;
    size_t blocks;
  } cases[] = {
      {"empty", Chain::Scattered, 0, 0},
      {"one block", Chain::Scattered, 8192, 1},
      {"one byte more", Chain::Scattered, 8193, 2},
      {"scattered", Chain::Scattered, 20 * 8192 + 5, 21},
      {"sequential", Chain::Sequential, 20 * 8192 + 5, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File file("F", 'S', PatternBytes(c.size, 3));
    file.chain = c.chain;
    Image image =
        Build(KelvoTest::OneVolumeDisc("VOL", {File("OTHER", 'P', PatternBytes(9000, 4)), file}));
    std::vector<uint32_t> blocks;
    EXPECT_EQ(ReadFileThroughChain(image, 0, image.directoryBlocks[0], 1, &blocks),
              PatternBytes(c.size, 3));
    ASSERT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(std::set<uint32_t>(blocks.begin(), blocks.end()).size(), c.blocks);
    bool ascending = std::is_sorted(blocks.begin(), blocks.end());
    if (c.chain == Chain::Sequential) {
      EXPECT_EQ(blocks.back() - blocks.front() + 1, c.blocks);
    } else if (c.blocks > 4) {
      EXPECT_FALSE(ascending) << "a scattered file should not lie in ascending blocks";
    }
    for (uint32_t b : blocks) EXPECT_GE(b, 1u) << "block 0 is the header";
  }
}

TEST(DiscBuilderLayout, LabelLiesAtSector12AndKeepsItsBlockFree) {
  Disc disc = KelvoTest::OneVolumeDisc("VOL", {File("BIG", 'S', PatternBytes(10 * 8192, 5))});
  disc.label = Name("MY DISC");
  Image image = Build(disc);
  EXPECT_TRUE(
      std::equal(disc.label->bytes.begin(), disc.label->bytes.end(), image.bytes.begin() + 24778));
  for (uint16_t b : image.PlacementOf(0, 0, 0).blocks) EXPECT_NE(b, 3);
  EXPECT_NE(image.directoryBlocks[0], 3u);
  EXPECT_EQ(ReadFileThroughChain(image, 0, image.directoryBlocks[0], 0),
            PatternBytes(10 * 8192, 5));
}

TEST(DiscBuilderDamage, WritesTheFaultsAsked) {
  File outside("OUT", 'S', PatternBytes(3 * 8192, 6));
  outside.chain = Chain::OutsidePartition;
  File cycle("CYCLE", 'S', PatternBytes(3 * 8192, 7));
  cycle.chain = Chain::Cycle;
  File tooLong("LONG", 'S', PatternBytes(100, 8));
  tooLong.sizeField = 0xFFFFFF;
  Disc disc = KelvoTest::OneVolumeDisc("VOL", {outside, cycle, tooLong});
  disc.partitions[0].volumes.push_back(Volume("LOST", {}, 1));
  disc.partitions[0].volumes.back().directoryBlockField = 0xFFF0;
  disc.partitions[0].sizeField = 0x7FFF;
  disc.truncateTo = 10000;
  Image full = [&] {
    Disc untruncated = disc;
    untruncated.truncateTo.reset();
    return Build(untruncated);
  }();
  uint32_t size = uint32_t(full.SectorCount() - 1) / 4;  // the real size, less the marker
  auto chainOf = [&](uint16_t b) { return U16(full.bytes, 1802 + 2 * b); };

  const std::vector<uint16_t>& out = full.PlacementOf(0, 0, 0).blocks;
  EXPECT_GE(chainOf(out[0]), size);
  const std::vector<uint16_t>& cyc = full.PlacementOf(0, 0, 1).blocks;
  EXPECT_EQ(chainOf(cyc[2]), cyc[0]);
  uint64_t dir = uint64_t(full.directoryBlocks[0]) * kBlockSize;
  EXPECT_EQ(U16(full.bytes, dir + 48 + 17) | (full.bytes[dir + 48 + 19] << 16), 0xFFFFFFu);
  EXPECT_EQ(U16(full.bytes, 202 + 16 + 14), 0xFFF0u);
  EXPECT_EQ(U16(full.bytes, 0), 0x7FFFu);

  Image cut = Build(disc);
  ASSERT_EQ(cut.bytes.size(), 10000u);
  EXPECT_TRUE(std::equal(cut.bytes.begin(), cut.bytes.end(), full.bytes.begin()));
}

TEST(DiscBuilderLayout, RefusesDescriptionsThatDoNotFit) {
  Disc small = KelvoTest::OneVolumeDisc("VOL", {File("F", 'S', PatternBytes(5 * 8192, 1))});
  small.partitions[0].sizeBlocks = 4;  // header + directory + 5 data blocks do not fit
  EXPECT_THROW(Build(small), std::invalid_argument);

  Disc bigFile =
      KelvoTest::OneVolumeDisc("VOL", {File("F", 'S', PatternBytes(kMaxFileSize + 1, 1))});
  EXPECT_THROW(Build(bigFile), std::invalid_argument);

  Disc badIndex = KelvoTest::OneVolumeDisc("VOL", {});
  badIndex.partitions[0].volumes[0].tableIndex = 100;
  EXPECT_THROW(Build(badIndex), std::invalid_argument);
}

TEST(DiscBuilderIso, PrimaryVolumeDescriptorAtSector16) {
  std::vector<uint8_t> image = BuildIsoImage("SAMPLES_2024");
  const uint8_t* pvd = image.data() + 16 * kSectorSize;
  EXPECT_EQ(pvd[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + 1), 5), "CD001");
  std::string id(reinterpret_cast<const char*>(pvd + 40), 32);
  EXPECT_EQ(id, "SAMPLES_2024" + std::string(20, ' '));
  EXPECT_EQ(pvd[kSectorSize], 255);  // set terminator
  EXPECT_EQ(U32(image, 16 * kSectorSize + 80), 32u);
  EXPECT_THROW(BuildIsoImage(std::string(33, 'A')), std::invalid_argument);
}

TEST(DiscBuilderWriter, RawSectorsCarrySyncHeaderAndUserData) {
  std::vector<uint8_t> user = PatternBytes(kSectorSize, 9);
  uint8_t raw[2352];
  MakeRawSector(4500 - 150 + 1, user.data(), raw);  // 01:00:01 with the lead-in
  const uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  EXPECT_TRUE(std::equal(sync, sync + 12, raw));
  EXPECT_EQ(raw[12], 0x01);
  EXPECT_EQ(raw[13], 0x00);
  EXPECT_EQ(raw[14], 0x01);
  EXPECT_EQ(raw[15], 1);
  EXPECT_TRUE(std::equal(user.begin(), user.end(), raw + 16));
}

TEST(DiscBuilderWriter, CueSheetNamesItsBinAndTracks) {
  std::string folder = KelvoTest::MakeTempFolder();
  std::vector<uint8_t> bytes = PatternBytes(3 * kSectorSize, 10);
  CueOptions options;
  options.dataFlags = "DCP";
  options.audioSectors = 80;
  WriteBinCue(bytes, folder + "/x.cue", options);
  std::ifstream cue(folder + "/x.cue");
  std::string text((std::istreambuf_iterator<char>(cue)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text,
            "FILE \"x.bin\" BINARY\n  TRACK 01 MODE1/2352\n    FLAGS DCP\n    INDEX 01 "
            "00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:00:03\n");
  std::ifstream bin(folder + "/x.bin", std::ios::binary | std::ios::ate);
  EXPECT_EQ(uint64_t(bin.tellg()), (3u + 80u) * 2352u);
  // Windows removes no file that is still open.
  cue.close();
  bin.close();
  std::filesystem::remove_all(folder);
}

}  // namespace
