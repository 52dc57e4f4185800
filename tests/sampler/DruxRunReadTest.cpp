// Reading whole runs of blocks against the block-by-block oracle: every file of every built disc
// (sound and damaged, in every image form, and behind read errors) is read by both, each call is
// made on both, and the answers, positions, failure marks and bytes must agree after every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BlockByBlockReader.h"
#include "kelvo/DruxFile.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "sampler/OpenDruxFile.h"
#include "support/FakeCD.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;
using KelvoTest::PatternBytes;

namespace {

constexpr long kBlock = 8192;
constexpr uint8_t kGuard = 0xA5;

// One file read twice: `runs` by the library's reader, `blocks` by the block-by-block oracle.
class TwoReaders {
 public:
  explicit TwoReaders(const std::string& path) : m_runs(Open(path)), m_blocks(PlaceOf(path)) {}

  bool Opened() const { return m_runs != nullptr; }

  void Read(long count) {
    SCOPED_TRACE("Read(" + std::to_string(count) + ")");
    std::vector<uint8_t> a(size_t(count) + 64, kGuard), b(size_t(count) + 64, kGuard);
    const long fromA = m_runs->Tell(), fromB = m_blocks.Tell();
    const long gotA = m_runs->Read(count, a.data());
    const long gotB = m_blocks.Read(count, b.data());
    EXPECT_EQ(gotA, gotB);
    // Bytes delivered: the answer, or on a failure those the position moved past.
    const long deliveredA = std::max(gotA, m_runs->Tell() - fromA);
    const long deliveredB = std::max(gotB, m_blocks.Tell() - fromB);
    ASSERT_EQ(deliveredA, deliveredB);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + deliveredA, b.begin()));
    m_delivered.assign(a.begin(), a.begin() + deliveredA);
    // Nothing is written past what the caller asked for.
    EXPECT_TRUE(std::all_of(a.begin() + count, a.end(), [](uint8_t v) { return v == kGuard; }));
    Compare();
  }

  void Seek(long offset, int origin) {
    SCOPED_TRACE("Seek(" + std::to_string(offset) + ", " + std::to_string(origin) + ")");
    EXPECT_EQ(m_runs->Seek(offset, origin), m_blocks.Seek(offset, origin));
    Compare();
  }

  // The bytes the last Read delivered.
  const std::vector<uint8_t>& Delivered() const { return m_delivered; }
  long Tell() const { return m_runs->Tell(); }

  // A copy of the library's reader reads on as its source would.
  void CopyAndRead(long count) {
    DruxFile runs(*m_runs);
    std::swap(*m_runs, runs);
    Read(count);
  }

 private:
  static std::unique_ptr<DruxFile> Open(const std::string& path) {
    File* file = FString(path.c_str()).Open("rb");
    return std::unique_ptr<DruxFile>(static_cast<DruxFile*>(file));
  }

  static DruxFilePlace PlaceOf(const std::string& path) {
    DruxFilePlace place;
    EXPECT_TRUE(FindDruxFile(FString(path.c_str()), &place)) << path;
    return place;
  }

  void Compare() {
    EXPECT_EQ(m_runs->Tell(), m_blocks.Tell());
    EXPECT_EQ(m_runs->Failed(), m_blocks.Failed());
  }

  std::unique_ptr<DruxFile> m_runs;
  KelvoTest::BlockByBlockReader m_blocks;
  std::vector<uint8_t> m_delivered;
};

// The calls made on every file of size `size`.
using Script = std::function<void(TwoReaders& pair, long size)>;

struct NamedScript {
  const char* name;
  Script run;
};

const NamedScript kScripts[] = {
    {"sequential reads of every size to past the end",
     [](TwoReaders& pair, long size) {
       for (long piece : {2048L, 8191L, 8192L, 8193L, 16384L, 20000L, 65536L, 1L << 20}) {
         pair.Seek(0, 0);
         for (long read = 0; read <= size + piece; read += piece) pair.Read(piece);
       }
       // Small pieces across the first boundaries.
       pair.Seek(kBlock - 20, 0);
       for (int i = 0; i < 8; ++i) pair.Read(7);
       pair.Seek(2 * kBlock - 3, 0);
       for (int i = 0; i < 6; ++i) pair.Read(1);
     }},
    {"reads ending on block boundaries, then seeks back",
     [](TwoReaders& pair, long size) {
       pair.Read(kBlock);
       pair.Read(2 * kBlock);
       pair.Read(1);
       pair.Seek(-2, 1);
       pair.Read(kBlock - 1);
       pair.Seek(kBlock - 10, 0);
       pair.Read(10);
       pair.Read(3 * kBlock);
       pair.Seek(-3 * kBlock, 1);
       pair.Read(5 * kBlock + 17);
       pair.Seek(0, 2);
       pair.Read(1);
       pair.Seek(-(size % kBlock) - kBlock, 2);
       pair.Read(size);
       pair.Read(size);
     }},
    {"seeks anywhere, reads of every length",
     [](TwoReaders& pair, long size) {
       uint32_t state = 12345;
       auto next = [&] { return state = state * 1103515245u + 12345u; };
       for (int step = 0; step < 60; ++step) {
         const uint32_t r = next();
         if (r % 3 == 0) {
           const long offset = long(next() % uint32_t(size + 2 * kBlock)) - kBlock;
           pair.Seek(r % 2 ? offset : offset / kBlock * kBlock, int(next() % 4));
         } else if (r % 3 == 1) {
           pair.Read(long(next() % uint32_t(4 * kBlock)) + 1);
         } else {
           pair.CopyAndRead(long(next() % uint32_t(size + 1)) + 1);
         }
       }
     }},
};

struct FileOnDisc {
  std::string path;  // below the drive
  long size;
};

// Runs every script on every file, both readers on the same disc.
void CompareEverywhere(const std::string& drive, const std::vector<FileOnDisc>& files) {
  for (const FileOnDisc& file : files) {
    SCOPED_TRACE(file.path);
    for (const NamedScript& script : kScripts) {
      SCOPED_TRACE(script.name);
      TwoReaders pair(drive + file.path);
      ASSERT_TRUE(pair.Opened());
      script.run(pair, file.size);
    }
  }
}

struct BuiltDisc {
  const char* what;
  KelvoDisc::Disc disc;
  std::vector<FileOnDisc> files;
};

KelvoDisc::File Stored(const char* name, size_t size, uint32_t seed, KelvoDisc::Chain chain) {
  KelvoDisc::File file(name, 'S', PatternBytes(size, seed));
  file.chain = chain;
  return file;
}

std::vector<BuiltDisc> Discs() {
  using KelvoDisc::Chain;
  std::vector<BuiltDisc> discs;
  {
    // Every length around the block size, stored in one run and scattered; a run broken by the
    // label block.
    BuiltDisc d{"sound", {}, {}};
    d.disc.label = KelvoDisc::Name("LABEL");
    KelvoDisc::Partition a;
    std::vector<KelvoDisc::File> files;
    const size_t sizes[] = {1, 8191, 8192, 8193, 3 * 8192, 100000, 300001};
    uint32_t seed = 1;
    for (Chain chain : {Chain::Sequential, Chain::Scattered}) {
      for (size_t size : sizes) {
        const std::string name =
            std::string(chain == Chain::Sequential ? "R" : "S") + std::to_string(seed);
        files.push_back(Stored(name.c_str(), size, seed++, chain));
        d.files.push_back({"A/VOL/" + name + ".S", long(size)});
      }
    }
    a.volumes.push_back(KelvoDisc::Volume("VOL", files, 0));
    KelvoDisc::Partition b;
    b.volumes.push_back(KelvoDisc::Volume(
        "OTHER", {Stored("B1", 70000, 90, Chain::Sequential), Stored("B2", 50000, 91, {})}, 3));
    d.files.push_back({"B/OTHER/B1.S", 70000});
    d.files.push_back({"B/OTHER/B2.S", 50000});
    d.disc.partitions = {a, b};
    discs.push_back(std::move(d));
  }
  auto damaged = [&](const char* what, Chain chain, std::function<void(KelvoDisc::Disc&)> harm,
                     long size) {
    BuiltDisc d{what, {}, {}};
    d.disc = KelvoTest::OneVolumeDisc(
        "VOL", {Stored("F", 60000, 7, chain), Stored("AFTER", 40000, 8, Chain::Sequential)});
    harm(d.disc);
    d.files.push_back({"A/VOL/F.S", size});
    discs.push_back(std::move(d));
  };
  auto file = [](KelvoDisc::Disc& d) -> KelvoDisc::File& {
    return d.partitions[0].volumes[0].files[0];
  };
  for (Chain chain : {Chain::Sequential, Chain::Scattered}) {
    damaged(
        "chain leaves the partition", Chain::OutsidePartition, [](KelvoDisc::Disc&) {}, 60000);
    damaged(
        "chain cycles past the size", Chain::Cycle,
        [&](KelvoDisc::Disc& d) { file(d).sizeField = 200000; }, 200000);
    damaged(
        "size runs past the chain", chain, [&](KelvoDisc::Disc& d) { file(d).sizeField = 150000; },
        150000);
    damaged(
        "image ends inside the file", chain,
        [&](KelvoDisc::Disc& d) {
          const KelvoDisc::Image image = KelvoDisc::Build(d);
          const auto& blocks = image.PlacementOf(0, 0, 0).blocks;
          const uint16_t highest = *std::max_element(blocks.begin(), blocks.end());
          d.truncateTo = (image.partitionStarts[0] + 4 * uint64_t(highest)) * 2048 + 3000;
        },
        60000);
    damaged(
        "first block past the partition", chain,
        [&](KelvoDisc::Disc& d) { file(d).firstBlockField = 60000; }, 60000);
  }
  return discs;
}

TEST(DruxRunRead, EveryBuiltDiscReadsAsBlockByBlockInEveryForm) {
  for (BuiltDisc& built : Discs()) {
    SCOPED_TRACE(built.what);
    for (KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
      SCOPED_TRACE(KelvoTest::DiscFormName(form));
      ImageDrive drive(built.disc, form);
      CompareEverywhere(drive.Path(), built.files);
    }
  }
}

TEST(DruxRunRead, ReadErrorsInsideARunFailWhereBlockByBlockReadingFails) {
  // A file stored in one run of 40 blocks, read through a module that fails every read
  // touching one sector: the run's one request fails, and the read must then stop at the
  // failing block, with the bytes before it delivered.
  KelvoDisc::File file = Stored("F", 40 * kBlock - 100, 3, KelvoDisc::Chain::Sequential);
  const KelvoDisc::Image image = KelvoDisc::Build(KelvoTest::OneVolumeDisc("VOL", {file}));
  const KelvoDisc::FilePlacement& placed = image.PlacementOf(0, 0, 0);
  const int64_t firstSector = int64_t(image.partitionStarts[0]) + 4 * placed.blocks.front();
  for (int64_t bad : {firstSector, firstSector + 4 * 17 + 2, firstSector + 4 * 39 + 3}) {
    SCOPED_TRACE(bad);
    KelvoTest::FakeCD fake;
    fake.sectors = [&](int64_t sector, uint8_t* out) {
      if (uint64_t(sector) < image.SectorCount()) {
        std::memcpy(out, image.bytes.data() + sector * 2048, 2048);
      }
    };
    fake.fails = [&](int64_t sector) { return sector == bad; };
    KelvoTest::ScopedCD swap(&fake);
    CompareEverywhere("/DRUX_D/", {{"A/VOL/F.S", long(file.data.size())}});
    EXPECT_GT(fake.runReads, 0);
  }
}

TEST(DruxRunRead, AChainEntryThatCannotBeReadAtTheOpenIsReadAgainLater) {
  // A file of 200 blocks in one run: the chain entries of the blocks from 123 on lie in the
  // partition's second sector, whose reads fail while the file opens and succeed after.
  KelvoDisc::File file = Stored("F", 200 * kBlock - 5, 5, KelvoDisc::Chain::Sequential);
  const KelvoDisc::Image image = KelvoDisc::Build(KelvoTest::OneVolumeDisc("VOL", {file}));
  ASSERT_GT(image.PlacementOf(0, 0, 0).blocks.back(), 123);
  const int64_t entrySector = int64_t(image.partitionStarts[0]) + 1;
  bool failing = true;
  KelvoTest::FakeCD fake;
  fake.sectors = [&](int64_t sector, uint8_t* out) {
    if (uint64_t(sector) < image.SectorCount()) {
      std::memcpy(out, image.bytes.data() + sector * 2048, 2048);
    }
  };
  fake.fails = [&](int64_t sector) { return failing && sector == entrySector; };
  KelvoTest::ScopedCD swap(&fake);
  File* opened = FString("/DRUX_D/A/VOL/F.S").Open("rb");
  ASSERT_NE(opened, nullptr);
  failing = false;
  std::vector<uint8_t> got(file.data.size());
  EXPECT_EQ(opened->Read(long(got.size()), got.data()), long(got.size()));
  EXPECT_FALSE(opened->Failed());
  EXPECT_EQ(got, file.data);
  opened->Close();
}

// Rewrites the chain of the file whose blocks in chain order are `run` (in the image `bytes` of
// a disc whose partition A starts at byte `partByte`) to go through `order` (indices into
// `run`); answers the blocks it goes through.
std::vector<uint16_t> Rechain(std::vector<uint8_t>& bytes, int64_t partByte,
                              const std::vector<uint16_t>& run, const std::vector<size_t>& order) {
  std::vector<uint16_t> chain;
  for (size_t i : order) chain.push_back(run[i]);
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    uint8_t* entry = bytes.data() + partByte + 1802 + 2 * int64_t(chain[i]);
    entry[0] = uint8_t(chain[i + 1]);
    entry[1] = uint8_t(chain[i + 1] >> 8);
  }
  return chain;
}

// Calls on a file of 11 blocks less 100 bytes whose runs are blocks 0, 1-3, 4-7, 8-9 and 10.
const NamedScript kRunEdgeScripts[] = {
    {"reads that end on the last byte of each run",
     [](TwoReaders& pair, long) {
       for (long blocks : {1, 3, 4, 2, 1, 1}) pair.Read(blocks * kBlock);
     }},
    {"reads that end a byte before a run's end, then cross it",
     [](TwoReaders& pair, long) {
       pair.Read(kBlock - 1);
       pair.Read(2);
       pair.Read(3 * kBlock - 2);
       pair.Read(4 * kBlock - 1);
       pair.Read(1);
       pair.Read(kBlock + 1);
       pair.Read(2 * kBlock);
     }},
    {"seeks into the middle of runs, and back into the one just read",
     [](TwoReaders& pair, long) {
       pair.Seek(5 * kBlock + 100, 0);
       pair.Read(1000);
       pair.Read(kBlock);
       pair.Read(3 * kBlock);
       pair.Seek(2 * kBlock + 5, 0);
       pair.Read(2 * kBlock - 5);
       pair.Seek(-10, 1);
       pair.Read(10);
       pair.Seek(-kBlock - 1, 1);
       pair.Read(kBlock);
       pair.Seek(9 * kBlock + 1, 0);
       pair.Read(kBlock - 1);
       pair.Read(kBlock);
       pair.Seek(4 * kBlock, 0);
       pair.Read(4 * kBlock - 1);
     }},
    {"small reads through every run",
     [](TwoReaders& pair, long size) {
       for (long read = 0; read <= size; read += 5000) pair.Read(5000);
     }},
};

TEST(DruxRunRead, ReadsAtTheEdgesOfRunsAndAfterSeeksIntoThemReadAsBlockByBlock) {
  // Stored in one run of 11 blocks, then chained through them out of disc order, so that its
  // runs are 1, 3, 4, 2 and 1 blocks long.
  KelvoDisc::File file = Stored("F", 11 * kBlock - 100, 21, KelvoDisc::Chain::Sequential);
  const KelvoDisc::Image image = KelvoDisc::Build(KelvoTest::OneVolumeDisc("VOL", {file}));
  const int64_t partByte = int64_t(image.partitionStarts[0]) * 2048;
  std::vector<uint8_t> bytes = image.bytes;
  const std::vector<uint16_t> chain = Rechain(bytes, partByte, image.PlacementOf(0, 0, 0).blocks,
                                              {0, 6, 7, 8, 2, 3, 4, 5, 9, 10, 1});
  std::vector<uint8_t> expected(file.data.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    expected[i] = bytes[size_t(partByte + int64_t(chain[i / kBlock]) * kBlock) + i % kBlock];
  }
  for (KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    ImageDrive drive(bytes, form);
    for (const NamedScript& script : kRunEdgeScripts) {
      SCOPED_TRACE(script.name);
      TwoReaders pair(drive.Path("A/VOL/F.S"));
      ASSERT_TRUE(pair.Opened());
      script.run(pair, long(expected.size()));
    }
    CompareEverywhere(drive.Path(), {{"A/VOL/F.S", long(expected.size())}});
    EXPECT_EQ(KelvoTest::ReadAll(KelvoTest::OpenOnDisc(drive.Path("A/VOL/F.S")), 16384), expected);
  }
}

TEST(DruxRunRead, AReaderGoesOnWithTheDiscNowInTheDrive) {
  // Three discs laid out alike, with other bytes in the file, one after another in the drive
  // while the file stays open; in between the drive is empty and reads fail.
  struct Disc {
    uint32_t seed;
    KelvoTest::DiscForm form;
  } discs[] = {{31, KelvoTest::DiscForm::Plain},
               {32, KelvoTest::DiscForm::CueRaw},
               {33, KelvoTest::DiscForm::Plain}};
  constexpr long kSize = 40 * kBlock - 7;
  std::vector<std::vector<uint8_t>> contents;
  std::vector<std::unique_ptr<KelvoTest::DiscImageFile>> images;
  for (const Disc& disc : discs) {
    contents.push_back(PatternBytes(size_t(kSize), disc.seed));
    KelvoDisc::File file("F", 'S', contents.back());
    file.chain = KelvoDisc::Chain::Sequential;
    images.push_back(KelvoTest::WriteDisc(KelvoTest::OneVolumeDisc("VOL", {file}), disc.form));
  }
  ImageDrive drive;
  ASSERT_NE(drive.Letter(), '\0');
  ASSERT_TRUE(Kelvo::Host::InsertDisc(drive.Letter(), images[0]->Path().c_str()));
  Kelvo::Host::DispatchDeviceChanges();
  TwoReaders pair(drive.Path("A/VOL/F.S"));
  ASSERT_TRUE(pair.Opened());
  for (size_t d = 0; d < images.size(); ++d) {
    SCOPED_TRACE(d);
    if (d > 0) {
      ASSERT_TRUE(Kelvo::Host::EjectDisc(drive.Letter()));
      pair.Read(2 * kBlock);
      EXPECT_TRUE(pair.Delivered().empty());
      ASSERT_TRUE(Kelvo::Host::InsertDisc(drive.Letter(), images[d]->Path().c_str()));
    }
    for (long piece : {2 * kBlock, 2 * kBlock, kBlock / 2}) {
      const long from = pair.Tell();
      pair.Read(piece);
      ASSERT_EQ(pair.Delivered().size(), size_t(piece));
      EXPECT_TRUE(
          std::equal(pair.Delivered().begin(), pair.Delivered().end(), contents[d].begin() + from));
    }
  }
  ASSERT_TRUE(Kelvo::Host::EjectDisc(drive.Letter()));
  Kelvo::Host::DispatchDeviceChanges();
}

TEST(DruxRunRead, OpeningAdvisesTheBlocksOfTheFileInDiscOrder) {
  using KelvoDisc::Chain;
  // GAPS and MIXED are stored in one run of 600 blocks each, whose chain is then made to skip
  // every other block: 300 runs apart from one another, more than one piece of advice holds;
  // in disc order for GAPS, and for MIXED from the first block to the last and down again.
  constexpr int kGapBlocks = 300;
  KelvoDisc::Disc disc = KelvoTest::OneVolumeDisc(
      "VOL", {Stored("RUN", 5 * kBlock, 1, Chain::Sequential), Stored("SCATTER", 40000, 2, {}),
              Stored("BROKEN", 40000, 3, Chain::OutsidePartition), KelvoDisc::File("NONE", 'S', {}),
              Stored("CYCLE", 3 * kBlock, 4, Chain::Cycle),
              Stored("GAPS", 2 * kGapBlocks * kBlock, 5, Chain::Sequential),
              Stored("MIXED", 2 * kGapBlocks * kBlock, 6, Chain::Sequential),
              Stored("LONG", 16 * kBlock, 7, Chain::Sequential)});
  disc.partitions[0].volumes[0].files[4].sizeField = 9 * kBlock;
  disc.partitions[0].volumes[0].files[5].sizeField = kGapBlocks * kBlock;
  disc.partitions[0].volumes[0].files[6].sizeField = kGapBlocks * kBlock;
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  const int64_t start = int64_t(image.partitionStarts[0]) * 2048;
  std::vector<uint8_t> bytes = image.bytes;
  std::vector<size_t> ascending, mixed = {0};
  for (size_t i = 0; i < kGapBlocks; ++i) ascending.push_back(2 * i);
  for (size_t i = kGapBlocks - 1; i > 0; --i) mixed.push_back(2 * i);
  const std::vector<uint16_t> gaps =
      Rechain(bytes, start, image.PlacementOf(0, 0, 5).blocks, ascending);
  const std::vector<uint16_t> down =
      Rechain(bytes, start, image.PlacementOf(0, 0, 6).blocks, mixed);
  // The ranges of `blocks`, sorted and merged.
  auto rangesOf = [&](std::vector<uint16_t> blocks) {
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<std::pair<long, long>> ranges;
    for (uint16_t block : blocks) {
      const long at = long(start + int64_t(block) * kBlock);
      if (!ranges.empty() && ranges.back().first + ranges.back().second == at) {
        ranges.back().second += kBlock;
      } else {
        ranges.push_back({at, kBlock});
      }
    }
    return ranges;
  };
  const auto& scatter = image.PlacementOf(0, 0, 1).blocks;
  struct Case {
    const char* name;
    std::vector<std::pair<long, long>> expected;
    int calls;  // pieces of advice
  } cases[] = {
      {"RUN", rangesOf(image.PlacementOf(0, 0, 0).blocks), 1},
      {"SCATTER", rangesOf(scatter), 1},
      {"BROKEN", rangesOf({image.PlacementOf(0, 0, 2).blocks.front()}), 1},  // up to the bad link
      {"NONE", {}, 0},
      {"CYCLE", rangesOf(image.PlacementOf(0, 0, 4).blocks), 1},  // blocks named again merge
      {"GAPS", rangesOf(gaps), 3},                                // 128 + 128 + 44 ranges
      {"MIXED", rangesOf(down), 3},                               // sorted
      {"LONG", {}, 0},  // a run of 128 KiB: the kernel reads ahead along it by itself
  };
  ASSERT_GT(rangesOf(scatter).size(), 1u) << "the scattered file lies in one run";
  ASSERT_EQ(rangesOf(gaps).size(), size_t(kGapBlocks)) << "the runs of GAPS touch";
  ASSERT_EQ(rangesOf(down).size(), size_t(kGapBlocks)) << "the runs of MIXED touch";
  ASSERT_EQ(rangesOf(image.PlacementOf(0, 0, 7).blocks).size(), 1u) << "LONG is not one run";
  KelvoTest::FakeCD fake;
  fake.sectors = [&](int64_t sector, uint8_t* out) {
    if (uint64_t(sector) < image.SectorCount()) {
      std::memcpy(out, bytes.data() + sector * 2048, 2048);
    }
  };
  KelvoTest::ScopedCD swap(&fake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.advised.clear();
    fake.adviceCalls = 0;
    File* file = FString(("/DRUX_D/A/VOL/" + std::string(c.name) + ".S").c_str()).Open("rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::pair<long, long>> advised;
    for (const CDRange& range : fake.advised) advised.push_back({range.offset, range.size});
    EXPECT_EQ(advised, c.expected);
    EXPECT_EQ(fake.adviceCalls, c.calls);
    file->Close();
  }
}

}  // namespace
