// Opening sampler files by path, and reading and seeking along their block chains.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cdaccess/DiscDrive.h"
#include "kelvo/DruxFile.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "support/ImageDrive.h"

using namespace Kelvo;
using KelvoTest::ImageDrive;
using KelvoTest::OpenOnDisc;
using KelvoTest::PatternBytes;
using KelvoTest::ReadAll;

namespace {

struct Contents {
  std::vector<uint8_t> kick = PatternBytes(20000, 1);
  std::vector<uint8_t> piano = PatternBytes(30000, 2);
  std::vector<uint8_t> twelve = PatternBytes(100, 3);
  std::vector<uint8_t> xkind = PatternBytes(500, 4);
  std::vector<uint8_t> exact = PatternBytes(8192, 5);
  std::vector<uint8_t> snare = PatternBytes(300, 6);
  std::vector<uint8_t> hat = PatternBytes(9000, 7);
};

KelvoDisc::Disc ReaderDisc(const Contents& c) {
  KelvoDisc::Disc disc;
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume(
      "VOLUME",
      {KelvoDisc::File("KICK", 'S', c.kick), KelvoDisc::File("PIANO", 'P', c.piano),
       KelvoDisc::File("ABCDEFGHIJKL", 0xF3, c.twelve), KelvoDisc::File("XKIND", 'X', c.xkind),
       KelvoDisc::File("EXACT", 's', c.exact), KelvoDisc::File("EMPTY", 'S', {}),
       KelvoDisc::File("BADVALID", 'S', c.snare, 18)},
      0));
  a.volumes.push_back(KelvoDisc::Volume("LAST", {KelvoDisc::File("SNARE", 'S', c.snare)}, 99));
  KelvoDisc::Partition b;
  b.volumes.push_back(KelvoDisc::Volume("OTHER", {KelvoDisc::File("HAT", 'P', c.hat)}, 0));
  disc.partitions = {a, b};
  return disc;
}

class DruxFileTest : public ::testing::Test {
 protected:
  Contents contents;
  ImageDrive drive{ReaderDisc(contents)};

  std::unique_ptr<File, void (*)(File*)> Open(const std::string& rest) {
    return {OpenOnDisc(drive.Path(rest)), [](File* f) { delete f; }};
  }
};

}  // namespace

TEST_F(DruxFileTest, OpensByPath) {
  struct Case {
    const char* rest;
    const std::vector<uint8_t>* expected;  // null: does not open
  } cases[] = {
      {"A/VOLUME/KICK.S", &contents.kick},
      {"A/VOLUME/KICK.P", nullptr},
      {"A/VOLUME/KICK", &contents.kick},
      {"A/VOLUME/KICK.E", &contents.kick},
      {"a/volume/kick.s", &contents.kick},
      {"A/VOLUME/PIANO.P", &contents.piano},
      {"A/VOLUME/PIANO.S", nullptr},
      {"A/VOLUME/ABCDEFGHIJKL.S", &contents.twelve},
      {"A/VOLUME/ABCDEFGHIJKLMN.S", &contents.twelve},  // compared over 12 characters
      {"A/VOLUME/ABCDEFGHIJK.S", nullptr},
      {"A/VOLUME/XKIND", &contents.xkind},  // no extension: any type above 32
      {"A/VOLUME/XKIND.D", &contents.xkind},
      {"A/VOLUME/XKIND.S", nullptr},
      {"A/VOLUME/EXACT.S", &contents.exact},
      {"A/VOLUME/BADVALID.S", nullptr},  // validity byte above 17
      {"A/VOLUME/MISSING.S", nullptr},
      {"A/LAST/SNARE.S", nullptr},  // volume table entry 99 is never searched
      {"A/NOVOLUME/KICK.S", nullptr},
      {"B/OTHER/HAT.P", &contents.hat},
      {"B/OTHER/HAT.S", nullptr},
      {"C/OTHER/HAT.P", nullptr},                  // beyond the last partition
      {"A/VOLUME/DEEPER/KICK.S", &contents.kick},  // folders after the second are ignored
      {"A/KICK.S", nullptr},                       // no volume folder
      {"A/VOLUME/", nullptr},                      // no file name
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest);
    File* file = OpenOnDisc(drive.Path(c.rest));
    if (c.expected == nullptr) {
      EXPECT_EQ(file, nullptr);
      delete file;
      continue;
    }
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file), *c.expected);
  }
}

TEST_F(DruxFileTest, DrivesAAndBAndBadDriveNamesOpenNothing) {
  for (const char* path : {"/DRUX_A/A/VOLUME/KICK.S", "/DRUX_B/A/VOLUME/KICK.S",
                           "/DRUX_/A/VOLUME/KICK.S", "/DRUX_#/A/VOLUME/KICK.S"}) {
    SCOPED_TRACE(path);
    File* file = OpenOnDisc(path);
    EXPECT_EQ(file, nullptr);
    delete file;
  }
}

TEST_F(DruxFileTest, ReadsInPiecesAcrossBlocks) {
  auto file = Open("A/VOLUME/KICK.S");
  ASSERT_TRUE(file);
  std::vector<uint8_t> buffer(10000);
  EXPECT_EQ(file->Read(10000, buffer.data()), 10000);
  EXPECT_EQ(file->Tell(), 10000);
  EXPECT_EQ(0, std::memcmp(buffer.data(), contents.kick.data(), 10000));
  EXPECT_EQ(file->Read(10000, buffer.data()), 10000);
  EXPECT_EQ(0, std::memcmp(buffer.data(), contents.kick.data() + 10000, 10000));
  EXPECT_EQ(file->Read(10000, buffer.data()), 0);
  EXPECT_EQ(file->Tell(), 20000);
}

TEST_F(DruxFileTest, EveryPieceSizeReadsTheSameBytes) {
  for (long piece : {1L, 7L, 2048L, 8191L, 8192L, 8193L, 16384L, 40000L}) {
    SCOPED_TRACE(piece);
    File* file = OpenOnDisc(drive.Path("A/VOLUME/PIANO.P"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ReadAll(file, piece), contents.piano);
  }
}

TEST_F(DruxFileTest, SeeksToBlocksAndBack) {
  auto file = Open("A/VOLUME/PIANO.P");
  ASSERT_TRUE(file);
  const std::vector<uint8_t>& piano = contents.piano;
  struct Step {
    long offset;
    int origin;
    long position;  // Seek's answer
    long read;      // bytes then read (4 asked)
  } steps[] = {
      {8192, 0, 8192, 4},   {16384, 0, 16384, 4}, {100, 0, 100, 4},   {20000, 0, 20000, 4},
      {-5, 0, 0, 4},        {30100, 0, 30000, 0}, {0, 2, 30000, 0},   {-4, 2, 29996, 4},
      {-8000, 1, 22000, 4}, {3, 7, 22004, 4},     {-100000, 1, 0, 4}, {8190, 0, 8190, 4},
  };
  std::vector<uint8_t> buffer(4);
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.offset) + " from " + std::to_string(s.origin));
    EXPECT_EQ(file->Seek(s.offset, s.origin), s.position);
    ASSERT_EQ(file->Read(4, buffer.data()), s.read);
    if (s.read > 0) {
      EXPECT_EQ(0, std::memcmp(buffer.data(), piano.data() + s.position, 4));
    }
  }
}

TEST_F(DruxFileTest, ReadAfterSeekWalksTheChainFromTheFirstBlock) {
  auto file = Open("A/VOLUME/PIANO.P");
  ASSERT_TRUE(file);
  std::vector<uint8_t> buffer(100);
  ASSERT_EQ(file->Read(100, buffer.data()), 100);
  ASSERT_EQ(file->Seek(20000, 0), 20000);
  ASSERT_EQ(file->Read(100, buffer.data()), 100);
  EXPECT_EQ(0, std::memcmp(buffer.data(), contents.piano.data() + 20000, 100));
}

TEST_F(DruxFileTest, FileOfOneFullBlockAndEmptyFile) {
  auto exact = Open("A/VOLUME/EXACT.S");
  ASSERT_TRUE(exact);
  std::vector<uint8_t> buffer(9000);
  EXPECT_EQ(exact->Read(9000, buffer.data()), 8192);
  EXPECT_EQ(exact->Read(9000, buffer.data()), 0);
  // Back into the block after the read that ended at its boundary.
  EXPECT_EQ(exact->Seek(8000, 0), 8000);
  EXPECT_EQ(exact->Read(9000, buffer.data()), 192);
  EXPECT_EQ(0, std::memcmp(buffer.data(), contents.exact.data() + 8000, 192));

  auto empty = Open("A/VOLUME/EMPTY.S");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Read(10, buffer.data()), 0);
  EXPECT_EQ(empty->Seek(5, 0), 0);
}

TEST_F(DruxFileTest, WriteAndBadArgumentsTransferNothing) {
  auto file = Open("A/VOLUME/KICK.S");
  ASSERT_TRUE(file);
  char data[10] = {};
  EXPECT_EQ(file->Write(10, data), 0);
  EXPECT_EQ(file->Read(0, data), 0);
  EXPECT_EQ(file->Read(-3, data), 0);
  EXPECT_EQ(file->Read(10, nullptr), 0);
  EXPECT_EQ(file->Tell(), 0);
}

TEST_F(DruxFileTest, CopyReadsOnIndependently) {
  File* opened = OpenOnDisc(drive.Path("A/VOLUME/KICK.S"));
  ASSERT_NE(opened, nullptr);
  auto* file = static_cast<DruxFile*>(opened);
  std::vector<uint8_t> buffer(9000);
  ASSERT_EQ(file->Read(9000, buffer.data()), 9000);
  DruxFile copy(*file);
  ASSERT_EQ(copy.Read(9000, buffer.data()), 9000);
  EXPECT_EQ(0, std::memcmp(buffer.data(), contents.kick.data() + 9000, 9000));
  EXPECT_EQ(file->Tell(), 9000);
  EXPECT_TRUE(file->Close());
}

TEST(DruxFile, DefaultConstructedIsAnOpenEmptyFile) {
  DruxFile file;
  char buffer[8];
  EXPECT_EQ(file.Read(8, buffer), 0);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Seek(5, 0), 0);
  EXPECT_EQ(file.Write(8, buffer), 0);
}

TEST(DruxFileBinCue, ReadsTheSameBytesInEveryForm) {
  Contents contents;
  const KelvoDisc::Disc disc = ReaderDisc(contents);
  for (KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    ImageDrive drive(disc, form);
    for (const auto& [rest, expected] :
         {std::pair<const char*, const std::vector<uint8_t>*>{"A/VOLUME/PIANO.P", &contents.piano},
          {"B/OTHER/HAT.P", &contents.hat}}) {
      SCOPED_TRACE(rest);
      File* file = OpenOnDisc(drive.Path(rest));
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(ReadAll(file, 3000), *expected);
    }
  }
}

// The label's 12 bytes at byte 24778 are the chain entries of partition A's blocks 11488 to
// 11493 once its chain table reaches them. A full partition A of more than 11,494 blocks keeps
// those blocks out of every file, so every file reads back whole and the label stays the label.
TEST(DruxFileLargePartition, EveryFileOfAFullPartitionAReadsBackPastTheLabel) {
  constexpr int kFiles = 6;
  constexpr size_t kFileBytes = size_t(1960) * 8192;
  KelvoDisc::Volume volume;
  volume.name = "FULL";
  for (int f = 0; f < kFiles; ++f) {
    KelvoDisc::File file(("F" + std::to_string(f)).c_str(), 'S', PatternBytes(kFileBytes, 40 + f));
    file.chain = KelvoDisc::Chain::Sequential;
    volume.files.push_back(std::move(file));
  }
  KelvoDisc::Disc disc;
  disc.partitions.resize(1);
  disc.partitions[0].volumes.push_back(volume);
  disc.label = KelvoDisc::Name("BIG DISC");
  const KelvoDisc::Image image = KelvoDisc::Build(disc);
  ASSERT_GT(image.SectorCount(), 11494u * 4);
  bool pastTheLabel = false;
  for (const KelvoDisc::FilePlacement& placed : image.files) {
    for (uint16_t block : placed.blocks) {
      EXPECT_FALSE(block >= 11488 && block <= 11493) << "block " << block;
      pastTheLabel = pastTheLabel || block > 11493;
    }
  }
  EXPECT_TRUE(pastTheLabel) << "the partition does not reach past the label's chain entries";

  ImageDrive drive(image.bytes);
  const VInfo* record = FString(drive.Path().c_str()).GetVolumeInfo();
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->LongName(), "BIG DISC");
  for (int f = 0; f < kFiles; ++f) {
    SCOPED_TRACE(f);
    File* file = OpenOnDisc(drive.Path("A/FULL/F" + std::to_string(f) + ".S"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(ReadAll(file, 1 << 20) == volume.files[size_t(f)].data);
  }
}

#ifndef _WIN32

// An image written over in place while in its drive is a disc gone: a file opened before
// fails its reads once the drive looks again, and the file no longer opens. Each form's data
// file is the one written over.
TEST(DruxFileOnRewrittenImage, FailsRatherThanReadTheNewBytes) {
  const struct {
    KelvoTest::DiscForm form;
    const char* dataFile;
  } forms[] = {{KelvoTest::DiscForm::Plain, "disc.img"},
               {KelvoTest::DiscForm::CueRaw, "disc.bin"},
               {KelvoTest::DiscForm::Mds, "disc.mdf"}};
  const KelvoDisc::Disc before =
      KelvoTest::OneVolumeDisc("KIT", {KelvoDisc::File("KICK", 'S', PatternBytes(60000, 1))});
  const KelvoDisc::Disc after =
      KelvoTest::OneVolumeDisc("KIT", {KelvoDisc::File("KICK", 'S', PatternBytes(90000, 2))});
  for (const auto& f : forms) {
    SCOPED_TRACE(f.dataFile);
    KelvoTest::DiscImageFile first(KelvoDisc::Build(before).bytes, f.form);
    KelvoTest::DiscImageFile second(KelvoDisc::Build(after).bytes, f.form);
    ImageDrive drive;
    ASSERT_TRUE(Host::InsertDisc(drive.Letter(), first.Path().c_str())) << Host::LastError();
    Host::DispatchDeviceChanges();
    const std::string kick = drive.Path("A/KIT/KICK.S");
    File* file = OpenOnDisc(kick);
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(100);
    ASSERT_EQ(file->Read(long(bytes.size()), bytes.data()), long(bytes.size()));

    std::ifstream newer(second.Folder() + "/" + f.dataFile, std::ios::binary);
    std::ofstream(first.Folder() + "/" + f.dataFile, std::ios::binary | std::ios::trunc)
        << newer.rdbuf();
    // Reads of contents look again once the interval has gone by, within as many reads as
    // take one look at the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * DiscDrive::kCheckMilliseconds));
    int read = 0;
    while (read <= DiscDrive::kReadsPerClock && file->Read(long(bytes.size()), bytes.data()) > 0) {
      ++read;
    }
    EXPECT_LT(read, DiscDrive::kReadsPerClock);
    file->Close();
    EXPECT_EQ(FString(kick.c_str()).Open("rb"), nullptr);
  }
}

#endif  // _WIN32
