// Sampler file reads on a failing disc: a read error at every point in turn (the Nth call of
// the entry that reads the image's sectors, made inside the CD access module, fails with EIO,
// once or twice running) and damaged block chains. Every run either gets past the fault by
// reading again and reads the file whole, or fails cleanly: the file reports Failed(), and once
// the fault is gone it reads on from its position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdaccess/CDInterface.h"
#include "kelvo/File.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/ImageDrive.h"
#include "support/SyscallPatch.h"

using namespace Kelvo;
using KelvoTest::DiscForm;
using KelvoTest::ImageDrive;
using KelvoTest::OpenOnDisc;
using KelvoTest::ReadAll;
using KelvoTest::SyscallPatch;

namespace {

// Four blocks, the last one partial, in scattered order.
const std::vector<uint8_t> kLong = KelvoTest::PatternBytes(30000, 21);

KelvoDisc::Disc LongDisc() {
  return KelvoTest::OneVolumeDisc("VOLUME", {KelvoDisc::File("LONG", 'S', kLong)});
}

// The module keeps directory blocks; each run starts from the disc itself.
void DropCache(const ImageDrive& drive) {
  ASSERT_NE(CDIL.m_cd, nullptr) << "the CD access module did not load";
  CDDrive* cd = CDIL.m_cd->GetDriveByIntIndex(drive.Number());
  ASSERT_NE(cd, nullptr);
  cd->ClearCache();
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

// A fault of `length` calls from call `nth` on of the entry that reads `form`'s sectors: raw
// sectors come with preadv2, 2048-byte ones with pread.
class ReadFault {
 public:
  ReadFault(DiscForm form, int nth, int length) {
    if (KelvoTest::StoresRawSectors(form)) {
      m_vectored.reset(new Vectored(Vectored::Fail(nth, EIO, length)));
    } else {
      m_plain.reset(new Plain(Plain::Fail(nth, EIO, length)));
    }
  }
  bool Fired() const { return m_vectored ? m_vectored->Fired() : m_plain->Fired(); }

 private:
  using Plain = SyscallPatch<&Sys::Table::pread>;
  using Vectored = SyscallPatch<&Sys::Table::preadv2>;
  std::unique_ptr<Plain> m_plain;
  std::unique_ptr<Vectored> m_vectored;
};

TEST(DruxFileFaults, ReadErrorAtEveryPointFailsCleanly) {
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    ImageDrive drive(LongDisc(), form);
    const std::string path = drive.Path("A/VOLUME/LONG.S");
    for (int length : {1, 2}) {
      SCOPED_TRACE(std::to_string(length) + " failing calls");
      int faultsInReads = 0;
      for (int n = 1;; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " fails");
        ASSERT_LT(n, 1000) << "every run still meets the fault";
        DropCache(drive);
        File* file = nullptr;
        Outcome outcome;
        bool reached;
        {
          ReadFault fault(form, n, length);
          file = OpenOnDisc(path);
          if (file != nullptr) outcome = ReadUntilZero(file);
          reached = fault.Fired();
        }
        if (!reached) {
          ASSERT_NE(file, nullptr);
          EXPECT_FALSE(outcome.failed);
          EXPECT_EQ(outcome.bytes, kLong);
          file->Close();
          break;
        }
        if (file == nullptr) continue;  // the fault met the open, which then opened nothing
        if (!outcome.failed) {
          // Read again past the fault (a chain entry at the open, a run block by block).
          EXPECT_EQ(outcome.bytes, kLong);
          file->Close();
          continue;
        }
        ++faultsInReads;
        EXPECT_LT(outcome.bytes.size(), kLong.size());
        EXPECT_TRUE(IsPrefixOfLong(outcome.bytes));
        // A failed read may have placed some bytes without counting them, never more.
        ASSERT_GE(outcome.position, long(outcome.bytes.size()));
        ASSERT_LT(outcome.position, long(kLong.size()));
        const std::vector<uint8_t> rest = ReadAll(file);  // closes the file
        EXPECT_TRUE(
            std::equal(rest.begin(), rest.end(), kLong.begin() + outcome.position, kLong.end()));
      }
      EXPECT_GT(faultsInReads, 0) << "no fault reached a read of the file's contents";
    }
  }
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
    ImageDrive drive(disc);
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
