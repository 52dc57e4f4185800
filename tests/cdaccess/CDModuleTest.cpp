// The CD access module as the library meets it: loaded by the host's own loader, one instance
// from "CreateCDInstance", reading the discs of a drive table through its virtual slots only.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#ifdef _WIN32
#include "platform/win32/Win32.h"
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cdaccess/CDInterface.h"
#include "cdaccess/FakeDiscSlots.h"
#include "cdaccess/SectorCache.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/TempFolder.h"
#ifndef _WIN32
#include "cdaccess/DiscDrive.h"
#include "support/SyscallPatch.h"
#endif

namespace {

using Kelvo::CDInterface;
using KelvoTest::DiscForm;
using KelvoTest::DiscImageFile;
using KelvoTest::PatternBytes;

constexpr size_t kSector = 2048;
constexpr int kDrive = 3;  // D

#ifdef _WIN32
// The module beside the test program, as the build names it for this Windows version; ""
// for a version that has none.
std::string ModulePath() {
  const char* name = Kelvo::OS::CDModuleName();
  if (name == nullptr) return std::string();
  char self[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, self, sizeof self);
  const std::string path = length > 0 && length < sizeof self ? self : "";
  return path.substr(0, path.find_last_of('\\') + 1) + name;
}
void* OpenModule() { return ::LoadLibraryA(ModulePath().c_str()); }
void* Symbol(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseModule(void* module) { ::FreeLibrary(static_cast<HMODULE>(module)); }
std::string LoadError() { return "error " + std::to_string(::GetLastError()); }
#else
std::string ModulePath() {
  char self[PATH_MAX] = {};
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = length > 0 ? std::string(self, size_t(length)) : std::string();
  return path.substr(0, path.find_last_of('/') + 1) + "libkelvocd.so";
}
void* OpenModule() { return dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* module, const char* name) { return dlsym(module, name); }
void CloseModule(void* module) { dlclose(module); }
std::string LoadError() { return dlerror(); }
#endif

class CDModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ModulePath().empty()) GTEST_SKIP() << "this Windows version has no CD access module";
    m_module = OpenModule();
    ASSERT_NE(m_module, nullptr) << LoadError();
    auto create = reinterpret_cast<Kelvo::CreateCDInstanceFn>(Symbol(m_module, "CreateCDInstance"));
    ASSERT_NE(create, nullptr);
    m_cd.reset(create());
    ASSERT_TRUE(m_cd);
    m_slots.SetCDDrive(kDrive);
    m_cd->Attach(&m_slots, Kelvo::OS::SystemCallTable());
  }
  void TearDown() override {
    m_cd.reset();
    if (m_module) CloseModule(m_module);
  }

  unsigned long CachedBlocks(int drive) { return m_cd->GetDriveByIntIndex(drive)->CachedBlocks(); }

  void* m_module = nullptr;
  std::unique_ptr<CDInterface> m_cd;
  KelvoTest::FakeDiscSlots m_slots;
};

TEST_F(CDModule, ReadsTheSameBytesFromEveryFormAndThroughBothDriveNames) {
  const std::vector<uint8_t> disc = PatternBytes(40 * kSector, 1);
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    m_slots.Insert(kDrive, file.Path());
    for (int name : {kDrive, 'A' + kDrive}) {
      SCOPED_TRACE(name);
      for (int flag : {0, 1}) {
        std::vector<uint8_t> sector(kSector);
        ASSERT_NE(m_cd->ReadCDSector(name, 17, sector.data(), flag), 0);
        EXPECT_TRUE(std::equal(sector.begin(), sector.end(), disc.begin() + 17 * kSector));
        struct Range {
          long offset;
          long size;
        } ranges[] = {{0, 1}, {2047, 2}, {8192, 8192}, {5000, 8192}, {long(disc.size()) - 3, 3}};
        for (const Range& r : ranges) {
          SCOPED_TRACE(r.offset);
          std::vector<uint8_t> got(size_t(r.size));
          ASSERT_NE(m_cd->ReadCDData(name, r.offset, r.size, got.data(), flag), 0);
          EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + r.offset));
        }
      }
    }
  }
}

TEST_F(CDModule, TableOfContentsIsAnMmcFormat0Response) {
  DiscImageFile file(PatternBytes(40 * kSector, 2), DiscForm::CueRaw,
                     KelvoDisc::CueOptions{KelvoDisc::CueMode::Mode1Raw, "", "DCP", 10});
  m_slots.Insert(kDrive, file.Path());
  uint8_t toc[1284] = {};
  ASSERT_NE(m_cd->ReadTOC('D', toc), 0);
  const uint8_t expected[] = {
      0, 26,   1,    2,               // length (2 + 3 descriptors of 8), first and last track
      0, 0x16, 1,    0, 0, 0, 0, 0,   // track 1: data, copy permitted, LBA 0
      0, 0x10, 2,    0, 0, 0, 0, 40,  // track 2: audio at LBA 40
      0, 0x10, 0xAA, 0, 0, 0, 0, 50   // lead-out
  };
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), toc));
  EXPECT_EQ(toc[sizeof expected], 0);

  DiscImageFile plain(PatternBytes(7 * kSector, 3), DiscForm::Plain);
  m_slots.Insert(kDrive, plain.Path());
  ASSERT_NE(m_cd->ReadTOC(kDrive, toc), 0);
  EXPECT_EQ(toc[3], 1);
  EXPECT_EQ(toc[5], 0x14);
  EXPECT_EQ(toc[14], 0xAA);
  EXPECT_EQ(toc[19], 7);
}

TEST_F(CDModule, ValuesNamingNoDriveFail) {
  DiscImageFile file(PatternBytes(8 * kSector, 4), DiscForm::Plain);
  for (int drive = 0; drive < 26; ++drive) {
    m_slots.SetCDDrive(drive);
    m_slots.Insert(drive, file.Path());
  }
  std::vector<uint8_t> buffer(kSector);
  uint8_t toc[1284] = {};
  for (int value : {-1, 26, 64, 91, 'a' + kDrive, 1000, INT_MIN}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(m_cd->ReadCDSector(value, 0, buffer.data(), 1), 0);
    EXPECT_EQ(m_cd->ReadCDData(value, 0, 16, buffer.data(), 0), 0);
    EXPECT_EQ(m_cd->ReadTOC(value, toc), 0);
    EXPECT_EQ(m_cd->GetDriveByIntIndex(value), nullptr);
  }
  for (int value : {0, 25, int('A'), int('Z')}) {
    SCOPED_TRACE(value);
    EXPECT_NE(m_cd->ReadCDSector(value, 0, buffer.data(), 1), 0);
  }
}

TEST_F(CDModule, DrivesWithoutDiscOrNotCDRomFail) {
  std::vector<uint8_t> buffer(kSector);
  EXPECT_NE(m_cd->GetDriveByIntIndex(kDrive), nullptr);  // a CD-ROM drive, empty
  EXPECT_EQ(m_cd->ReadCDSector(kDrive, 0, buffer.data(), 1), 0);
  EXPECT_EQ(m_cd->GetDriveByIntIndex(kDrive + 1), nullptr);  // not a CD-ROM drive
  EXPECT_EQ(m_cd->ReadCDSector(kDrive + 1, 0, buffer.data(), 1), 0);
  m_slots.Insert(kDrive, "/nonexistent/disc.img");
  EXPECT_EQ(m_cd->ReadCDSector(kDrive, 0, buffer.data(), 1), 0);
}

TEST_F(CDModule, ReadsOffTheDiscFail) {
  const long sectors = 8;
  DiscImageFile file(PatternBytes(size_t(sectors) * kSector, 5), DiscForm::CueRaw);
  m_slots.Insert(kDrive, file.Path());
  std::vector<uint8_t> buffer(8193);
  const long end = sectors * long(kSector);
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(m_cd->ReadCDSector(kDrive, sectors, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDSector(kDrive, -1, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDSector(kDrive, LONG_MAX, buffer.data(), flag), 0);
    // A sector whose byte position would wrap round to the start of the disc, where a long can
    // name one: Windows' long holds 32 bits, and its greatest sector is LONG_MAX above.
    if (sizeof(long) > 4) {
      EXPECT_EQ(m_cd->ReadCDSector(kDrive, long(uint64_t(1) << 53), buffer.data(), flag), 0);
    }
    EXPECT_EQ(m_cd->ReadCDData(kDrive, end, 1, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, end - 100, 101, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, -1, 10, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, 0, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, 8193, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, -5, buffer.data(), flag), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, 10, nullptr, flag), 0);
    EXPECT_NE(m_cd->ReadCDData(kDrive, end - 100, 100, buffer.data(), flag), 0);
  }
}

TEST_F(CDModule, CacheStaysWithinItsBoundAndIsDropped) {
  const size_t blocks = 200;
  const std::vector<uint8_t> disc = PatternBytes(blocks * 8192, 6);
  DiscImageFile file(disc, DiscForm::Plain);
  m_slots.Insert(kDrive, file.Path());
  std::vector<uint8_t> got(8192);
  // File contents (flag 0) go straight through.
  for (size_t b = 0; b < blocks; ++b) {
    ASSERT_NE(m_cd->ReadCDData(kDrive, long(b * 8192), 8192, got.data(), 0), 0);
  }
  EXPECT_EQ(CachedBlocks(kDrive), 0u);
  for (int round = 0; round < 2; ++round) {
    for (size_t b = 0; b < blocks; ++b) {
      ASSERT_NE(m_cd->ReadCDData(kDrive, long(b * 8192 + 100), 16, got.data(), 1), 0);
      ASSERT_TRUE(std::equal(got.begin(), got.begin() + 16, disc.begin() + b * 8192 + 100));
      ASSERT_LE(CachedBlocks(kDrive), Kelvo::SectorCache::kCapacity);
    }
  }
  EXPECT_EQ(CachedBlocks(kDrive), Kelvo::SectorCache::kCapacity);
  m_cd->GetDriveByIntIndex(kDrive)->ClearCache();
  EXPECT_EQ(CachedBlocks(kDrive), 0u);

  // A changed disc is read anew, and its cache starts empty.
  ASSERT_NE(m_cd->ReadCDData(kDrive, 0, 16, got.data(), 1), 0);
  const std::vector<uint8_t> other = PatternBytes(blocks * 8192, 7);
  DiscImageFile otherFile(other, DiscForm::CueRaw);
  m_slots.Eject(kDrive);
  EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, 16, got.data(), 1), 0);
  EXPECT_EQ(CachedBlocks(kDrive), 0u);
  m_slots.Insert(kDrive, otherFile.Path());
  ASSERT_NE(m_cd->ReadCDData(kDrive, 0, 16, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 16, other.begin()));
  EXPECT_EQ(CachedBlocks(kDrive), 1u);
}

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
// The module makes its calls through the table it was handed, so a patched entry reaches
// reads inside the module: every form's reads and opens fail while the patch is in place.
TEST_F(CDModule, FailsWhereThePatchedTableFails) {
  const std::vector<uint8_t> disc = PatternBytes(40 * kSector, 10);
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    std::vector<uint8_t> got(kSector);
    {
      auto noOpen = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::open>::Fail(1, EIO, 1000);
      m_slots.Insert(kDrive, file.Path());
      EXPECT_EQ(m_cd->ReadCDSector(kDrive, 3, got.data(), 1), 0);
      EXPECT_TRUE(noOpen.Fired());
    }
    m_slots.Insert(kDrive, file.Path());  // a new generation: the disc is opened again
    ASSERT_NE(m_cd->ReadCDSector(kDrive, 3, got.data(), 1), 0);
    for (int flag : {0, 1}) {
      SCOPED_TRACE(flag);
      m_cd->GetDriveByIntIndex(kDrive)->ClearCache();
      {
        // Raw sectors are read with preadv2, the other forms with pread.
        auto noRead = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>::Fail(1, EIO, 1000);
        auto noReadv = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2>::Fail(1, EIO, 1000);
        EXPECT_EQ(m_cd->ReadCDData(kDrive, 9000, 100, got.data(), flag), 0);
        EXPECT_TRUE(noRead.Fired() || noReadv.Fired());
      }
      ASSERT_NE(m_cd->ReadCDData(kDrive, 9000, 100, got.data(), flag), 0);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, disc.begin() + 9000));
    }
    {
      auto noRead = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>::Fail(1, EIO, 1000);
      auto noReadv = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2>::Fail(1, EIO, 1000);
      std::vector<uint8_t> run(5 * kSector);
      EXPECT_EQ(m_cd->ReadCDRun(kDrive, 9000, long(run.size()), run.data()), 0);
      EXPECT_TRUE(noRead.Fired() || noReadv.Fired());
    }
  }
}

// Sectors of an image that fail as a scratch fails: every read of the image's data file that
// touches the user data of a bad sector answers EIO. Each sector of the disc begins with a tag
// naming it, so its place in the file is found whatever the image form stores around it.
class BadSectors {
 public:
  static constexpr size_t kTagBytes = 12;

  // `bytes` with sector i tagged.
  static std::vector<uint8_t> Tagged(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i * kSector < bytes.size(); ++i) {
      char tag[kTagBytes + 1];
      std::snprintf(tag, sizeof tag, "KVS%08zuX", i);
      std::memcpy(bytes.data() + i * kSector, tag, kTagBytes);
    }
    return bytes;
  }

  // Finds the sectors in the largest file of `folder` (the data file of every form).
  BadSectors(const std::string& folder, const std::vector<size_t>& sectors)
      : m_pread(&Pread), m_preadv2(&Preadv2) {
    std::string largest;
    uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.file_size() > size) {
        size = entry.file_size();
        largest = entry.path().string();
      }
    }
    std::ifstream in(largest, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), {});
    struct stat status;
    EXPECT_EQ(::stat(largest.c_str(), &status), 0);
    Current() = this;
    m_inode = status.st_ino;
    for (size_t sector : sectors) {
      char tag[kTagBytes + 1];
      std::snprintf(tag, sizeof tag, "KVS%08zuX", sector);
      const size_t at = data.find(tag);
      EXPECT_NE(at, std::string::npos) << sector;
      m_bad.push_back(uint64_t(at));
    }
  }
  ~BadSectors() { Current() = nullptr; }

  // Reads of the data file that reached the medium, failed or not.
  int Reads() const { return m_reads; }

 private:
  static BadSectors*& Current() {
    static BadSectors* current = nullptr;
    return current;
  }
  // Whether a read of `size` bytes at `offset` of `fd` fails.
  static bool Fails(int fd, uint64_t offset, uint64_t size) {
    BadSectors* self = Current();
    struct stat status;
    if (self == nullptr || ::fstat(fd, &status) != 0 || status.st_ino != self->m_inode) {
      return false;
    }
    ++self->m_reads;
    for (uint64_t bad : self->m_bad) {
      if (bad < offset + size && offset < bad + kSector) return true;
    }
    return false;
  }
  static ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
    if (Fails(fd, uint64_t(offset), count)) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, count, offset);
  }
  static ssize_t Preadv2(int fd, const struct iovec* vectors, int count, off_t offset, int flags) {
    uint64_t size = 0;
    for (int i = 0; i < count; ++i) size += vectors[i].iov_len;
    if (Fails(fd, uint64_t(offset), size)) {
      errno = EIO;
      return -1;
    }
    return ::preadv2(fd, vectors, count, offset, flags);
  }

  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread> m_pread;
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2> m_preadv2;
  ino_t m_inode = 0;
  std::vector<uint64_t> m_bad;
  int m_reads = 0;
};

// A block that cannot be read whole costs only its bad sectors: the cached reads (sectors, and
// data with flag 1) serve every sector that reads, in every image form and wherever in the
// block the damage lies, and a later read of a good neighbour is served without the medium.
TEST_F(CDModule, CachedReadsServeTheGoodSectorsOfADamagedBlock) {
  const std::vector<uint8_t> disc = BadSectors::Tagged(PatternBytes(40 * kSector, 21));
  const std::vector<std::vector<size_t>> damage = {{4}, {5}, {6}, {7}, {4, 7}, {5, 6, 7, 8}};
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    for (const std::vector<size_t>& bad : damage) {
      SCOPED_TRACE("first bad sector " + std::to_string(bad[0]) + " of " +
                   std::to_string(bad.size()));
      m_slots.Insert(kDrive, file.Path());  // a new generation: an empty cache
      BadSectors faults(file.Folder(), bad);
      auto isBad = [&](size_t s) { return std::find(bad.begin(), bad.end(), s) != bad.end(); };
      std::vector<uint8_t> got(8192);
      for (size_t s = 0; s < 12; ++s) {
        SCOPED_TRACE(s);
        const int read = m_cd->ReadCDSector(kDrive, long(s), got.data(), 1);
        EXPECT_EQ(read != 0, !isBad(s));
        if (read != 0) {
          EXPECT_TRUE(std::equal(got.begin(), got.begin() + kSector, disc.begin() + s * kSector));
        }
        // A range inside the sector, and one that runs on into the next.
        const long at = long(s * kSector + 100);
        EXPECT_EQ(m_cd->ReadCDData(kDrive, at, 1000, got.data(), 1) != 0, !isBad(s));
        EXPECT_EQ(m_cd->ReadCDData(kDrive, at, long(kSector), got.data(), 1) != 0,
                  !isBad(s) && !isBad(s + 1));
      }
      // The good sectors are cached with their blocks: reading them again asks nothing of the
      // medium, while a read that needs a bad sector tries it again.
      const int reads = faults.Reads();
      for (size_t s = 0; s < 12; ++s) {
        if (!isBad(s)) {
          EXPECT_NE(m_cd->ReadCDSector(kDrive, long(s), got.data(), 1), 0) << s;
        }
      }
      EXPECT_EQ(faults.Reads(), reads);
      EXPECT_EQ(m_cd->ReadCDSector(kDrive, long(bad[0]), got.data(), 1), 0);
      EXPECT_EQ(faults.Reads(), reads + 1);
      // A whole damaged block fails through the cache; straight reads fail as before.
      EXPECT_EQ(m_cd->ReadCDData(kDrive, 4 * long(kSector), 8192, got.data(), 1), 0);
      EXPECT_EQ(m_cd->ReadCDData(kDrive, 4 * long(kSector), 8192, got.data(), 0), 0);
    }
  }
}

// A data track that does not end on a block boundary, followed by an audio track: its last
// sectors read through the cache as they do straight, and a data track of 13 sectors keeps its
// label sector (12).
TEST_F(CDModule, DataTrackEndingInsideABlockReadsToItsLastSector) {
  for (size_t dataSectors : {size_t(13), size_t(37), size_t(38), size_t(39)}) {
    SCOPED_TRACE(dataSectors);
    const std::vector<uint8_t> disc = PatternBytes(dataSectors * kSector, 22);
    KelvoDisc::CueOptions options;
    options.audioSectors = 10;
    for (DiscForm form : KelvoTest::kAllDiscForms) {
      // Forms without a track table hold one data track only.
      if (form == DiscForm::Plain || form == DiscForm::Iso2352 || form == DiscForm::Iso2336 ||
          form == DiscForm::CuePlain) {
        continue;
      }
      SCOPED_TRACE(KelvoTest::DiscFormName(form));
      DiscImageFile file(disc, form, options);
      m_slots.Insert(kDrive, file.Path());
      std::vector<uint8_t> got(kSector);
      for (size_t s = dataSectors - 3; s < dataSectors; ++s) {
        SCOPED_TRACE(s);
        for (int flag : {1, 0}) {
          ASSERT_NE(m_cd->ReadCDSector(kDrive, long(s), got.data(), flag), 0);
          EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + s * kSector));
        }
        ASSERT_NE(m_cd->ReadCDData(kDrive, long(s * kSector + 202), 12, got.data(), 1), 0);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + 12, disc.begin() + s * kSector + 202));
      }
      for (int flag : {1, 0}) {
        EXPECT_EQ(m_cd->ReadCDSector(kDrive, long(dataSectors), got.data(), flag), 0);
        EXPECT_EQ(m_cd->ReadCDData(kDrive, long(dataSectors * kSector) - 10, 20, got.data(), flag),
                  0);
      }
    }
  }
}

#endif  // _WIN32

#ifndef _WIN32

// Reads of the image file made since the count was last reset.
int g_imageReads = 0;
ssize_t CountedPread(int fd, void* buffer, size_t count, off_t offset) {
  ++g_imageReads;
  return Kelvo::Sys::RealCalls().pread(fd, buffer, count, offset);
}

// The block evicted is the one used least recently: a read reaches the image once its block
// is no longer cached, and not before.
TEST_F(CDModule, CacheEvictsTheLeastRecentlyUsedBlock) {
  constexpr size_t kBlock = 8192;
  constexpr size_t kCapacity = Kelvo::SectorCache::kCapacity;
  const size_t blocks = kCapacity + 2;
  const std::vector<uint8_t> disc = PatternBytes(blocks * kBlock, 10);
  DiscImageFile file(disc, DiscForm::Plain);
  m_slots.Insert(kDrive, file.Path());
  std::vector<uint8_t> got(kBlock);
  // Whether reading `block` went to the image; its bytes are checked either way.
  auto missed = [&](size_t block) {
    const int before = g_imageReads;
    EXPECT_NE(m_cd->ReadCDData(kDrive, long(block * kBlock), long(kBlock), got.data(), 1), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + long(block * kBlock)));
    return g_imageReads != before;
  };
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread> counted(&CountedPread);
  for (size_t b = 0; b < kCapacity; ++b) EXPECT_TRUE(missed(b));  // the cache is full
  EXPECT_FALSE(missed(0));         // block 0 is used again, block 1 is oldest
  EXPECT_TRUE(missed(kCapacity));  // takes block 1's place
  EXPECT_EQ(CachedBlocks(kDrive), kCapacity);
  // Cached blocks first: a read of a cached block evicts nothing.
  for (size_t b = 0; b <= kCapacity; ++b) {
    if (b == 1) continue;
    SCOPED_TRACE(b);
    EXPECT_FALSE(missed(b));
  }
  // Block 0 is the least recently used now: block 1 takes its place, and block 0 that of 2.
  EXPECT_TRUE(missed(1));
  EXPECT_TRUE(missed(0));
  EXPECT_FALSE(missed(3));
  EXPECT_TRUE(missed(2));
}

#endif  // _WIN32

#ifndef _WIN32

// An image rewritten in place while in a drive is a disc gone: the open's look, a read past
// the cache and, once a look is due, a read of contents all fail, and the drive stays empty
// until its disc changes.
TEST_F(CDModule, AnImageRewrittenInPlaceReadsAsAGoneDisc) {
  const std::vector<uint8_t> before = PatternBytes(40 * kSector, 1);
  const std::vector<uint8_t> after = PatternBytes(48 * kSector, 2);
  DiscImageFile file(before, DiscForm::Plain);
  m_slots.Insert(kDrive, file.Path());
  std::vector<uint8_t> got(kSector);
  ASSERT_NE(m_cd->CheckCD(kDrive), 0);
  ASSERT_NE(m_cd->ReadCDSector(kDrive, 0, got.data(), 1), 0);
  ASSERT_NE(m_cd->ReadCDRun(kDrive, 0, long(kSector), got.data()), 0);
  std::ofstream(file.Path(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(after.data()), std::streamsize(after.size()));
  // Contents pass the cache: they look again once the interval has gone by, within as many
  // reads as take one look at the clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * Kelvo::DiscDrive::kCheckMilliseconds));
  int reads = 0;
  while (reads < Kelvo::DiscDrive::kReadsPerClock &&
         m_cd->ReadCDRun(kDrive, 0, long(kSector), got.data()) != 0) {
    ++reads;
  }
  EXPECT_LT(reads, Kelvo::DiscDrive::kReadsPerClock);
  EXPECT_EQ(m_cd->ReadCDRun(kDrive, 0, long(kSector), got.data()), 0);
  EXPECT_EQ(m_cd->CheckCD(kDrive), 0);
  EXPECT_EQ(m_cd->ReadCDSector(kDrive, 0, got.data(), 1), 0);
  EXPECT_EQ(m_cd->ReadCDData(kDrive, 20 * long(kSector), 100, got.data(), 1), 0);
  // A disc put in anew is read again.
  m_slots.Insert(kDrive, file.Path());
  ASSERT_NE(m_cd->ReadCDSector(kDrive, 40, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), after.begin() + 40 * long(kSector)));
}

#endif  // _WIN32

TEST_F(CDModule, RunsOfAnyLengthReadTheSameBytesInEveryFormPastTheCache) {
  // More sectors than one preadv takes, so that a long run needs several.
  const std::vector<uint8_t> disc = PatternBytes(1200 * kSector, 10);
  const long size = long(disc.size());
  struct Range {
    long offset;
    long size;
  } ranges[] = {
      {0, 1},
      {2047, 2},
      {5000, 3 * 8192 + 1},
      {100, 1100 * long(kSector) + 7},
      {10 * long(kSector) + 10, 2 * long(kSector) - 10 + 100},  // ends 100 bytes into a sector
      {3 * long(kSector), 4 * long(kSector)},
      {0, size},
      {size - 3 * long(kSector) - 50, 3 * long(kSector) + 50},
  };
  constexpr uint8_t kGuard = 0x5A;
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    m_slots.Insert(kDrive, file.Path());
    for (const Range& r : ranges) {
      SCOPED_TRACE(std::to_string(r.offset) + " + " + std::to_string(r.size));
      std::vector<uint8_t> got(size_t(r.size) + 512, kGuard);
      ASSERT_NE(m_cd->ReadCDRun(kDrive, r.offset, r.size, got.data()), 0);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + r.size, disc.begin() + r.offset));
      EXPECT_TRUE(
          std::all_of(got.begin() + r.size, got.end(), [](uint8_t v) { return v == kGuard; }));
    }
    EXPECT_EQ(CachedBlocks(kDrive), 0u);
    std::vector<uint8_t> buffer(size_t(size) + 1);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, 0, size + 1, buffer.data()), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, size - 10, 11, buffer.data()), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, -1, 10, buffer.data()), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, 0, 0, buffer.data()), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, 0, 10, nullptr), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive + 1, 0, 10, buffer.data()), 0);
  }
}

// A BIN/CUE disc whose tracks lie in several files or begin with audio: runs of contents read
// the first track straight from its file and everything past it through the cue sheet, across
// the files, and fail on audio sectors.
TEST_F(CDModule, RunsPastTheFirstTrackOfABinCueDiscReadThroughTheSheet) {
  struct File {
    const char* name;
    const char* mode;  // "AUDIO" for 2352-byte sectors without user data
    size_t sectors;
  };
  struct Layout {
    const char* what;
    std::vector<File> files;
  } layouts[] = {
      {"two raw data files", {{"a.bin", "MODE1/2352", 9}, {"b.bin", "MODE1/2352", 7}}},
      {"plain, then raw", {{"a.bin", "MODE1/2048", 5}, {"b.bin", "MODE1/2352", 6}}},
      {"audio first", {{"a.bin", "AUDIO", 4}, {"b.bin", "MODE1/2352", 8}}},
  };
  const std::string folder = KelvoTest::MakeTempFolder("kelvo-cue-tracks");
  ASSERT_FALSE(folder.empty());
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    std::string sheet;
    std::vector<uint8_t> disc;  // the user data, zeros where a sector holds none
    std::vector<bool> data;     // per sector
    for (size_t f = 0; f < layout.files.size(); ++f) {
      const File& file = layout.files[f];
      const bool audio = std::strcmp(file.mode, "AUDIO") == 0;
      const size_t stride = std::strcmp(file.mode, "MODE1/2048") == 0 ? kSector : 2352;
      const size_t at = stride == kSector ? 0 : 16;
      std::vector<uint8_t> bytes(file.sectors * stride, 0xEE);
      for (size_t s = 0; s < file.sectors; ++s) {
        for (size_t i = 0; i < kSector; ++i) {
          const uint8_t value = audio ? 0 : uint8_t(disc.size() * 7 + i * 13 + f + 1);
          bytes[s * stride + at + i] = value;
        }
        disc.insert(disc.end(), bytes.begin() + long(s * stride + at),
                    bytes.begin() + long(s * stride + at + kSector));
        data.push_back(!audio);
      }
      std::ofstream(folder + "/" + file.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      sheet += std::string("FILE \"") + file.name + "\" BINARY\n  TRACK 0" + std::to_string(f + 1) +
               " " + file.mode + "\n    INDEX 01 00:00:00\n";
    }
    std::ofstream(folder + "/disc.cue") << sheet;
    m_slots.Insert(kDrive, folder + "/disc.cue");
    const size_t sectors = data.size();
    // Every run of whole and cut sectors, the first byte to the last.
    for (size_t first = 0; first < sectors; ++first) {
      for (size_t last = first; last < sectors; ++last) {
        const long offset = long(first * kSector + (first % 2) * 100);
        const long size = long((last + 1) * kSector) - offset - long((last % 3) * 50);
        std::vector<uint8_t> got(static_cast<size_t>(size));
        const bool readable = std::all_of(data.begin() + long(first), data.begin() + long(last) + 1,
                                          [](bool d) { return d; });
        SCOPED_TRACE(std::to_string(offset) + " + " + std::to_string(size));
        ASSERT_EQ(m_cd->ReadCDRun(kDrive, offset, size, got.data()) != 0, readable);
        if (readable) {
          EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + offset));
        }
      }
    }
    m_slots.Eject(kDrive);
  }
  KelvoTest::RemoveTree(folder);
}

TEST_F(CDModule, FileContentsAreReadFromTheDiscNowInTheDrive) {
  // Discs one after another in the drive, plain images among them (read straight from their
  // file while the drive's generation holds) and a smaller one last: every read of contents,
  // whole runs and flag-0 data alike, takes the bytes of the disc now in the drive and fails
  // past its end or while the drive is empty.
  struct Disc {
    size_t sectors;
    uint32_t seed;
    DiscForm form;
  } discs[] = {{64, 11, DiscForm::Plain},
               {64, 12, DiscForm::Plain},
               {64, 13, DiscForm::CueRaw},
               {64, 14, DiscForm::Plain},
               {20, 15, DiscForm::Plain}};
  std::vector<uint8_t> got(40000);
  for (const Disc& d : discs) {
    SCOPED_TRACE(std::to_string(d.seed) + " " + KelvoTest::DiscFormName(d.form));
    const std::vector<uint8_t> bytes = PatternBytes(d.sectors * kSector, d.seed);
    DiscImageFile file(bytes, d.form);
    m_slots.Insert(kDrive, file.Path());
    // Block 0 of the disc goes into the cache; contents are read past it.
    ASSERT_NE(m_cd->ReadCDData(kDrive, 0, 16, got.data(), 1), 0);
    ASSERT_NE(m_cd->ReadCDRun(kDrive, 0, long(got.size()), got.data()), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
    ASSERT_NE(m_cd->ReadCDData(kDrive, 5000, 8192, got.data(), 0), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 8192, bytes.begin() + 5000));
    const long size = long(bytes.size());
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, size - 100, 101, got.data()), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, size - 100, 101, got.data(), 0), 0);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, size, 1, got.data()), 0);
    ASSERT_NE(m_cd->ReadCDRun(kDrive, size - 100, 100, got.data()), 0);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, bytes.end() - 100));
    m_slots.Eject(kDrive);
    EXPECT_EQ(m_cd->ReadCDRun(kDrive, 0, 16, got.data()), 0);
    EXPECT_EQ(m_cd->ReadCDData(kDrive, 0, 16, got.data(), 0), 0);
  }
}

TEST_F(CDModule, ReadAheadAdviceNeedsADisc) {
  const Kelvo::CDRange ranges[] = {{0, 8192}, {1 << 20, 8192}, {-5, 10}, {100, 0}};
  EXPECT_EQ(m_cd->WillReadCD(kDrive, ranges, 2), 0);  // no disc yet
  DiscImageFile file(PatternBytes(16 * kSector, 13), DiscForm::Plain);
  m_slots.Insert(kDrive, file.Path());
  EXPECT_NE(m_cd->WillReadCD(kDrive, ranges, 4), 0);  // past the end and bad ranges ignored
  EXPECT_NE(m_cd->WillReadCD('A' + kDrive, ranges, 1), 0);
  EXPECT_EQ(m_cd->WillReadCD(kDrive, nullptr, 1), 0);
  EXPECT_EQ(m_cd->WillReadCD(kDrive, ranges, 0), 0);
  EXPECT_EQ(m_cd->WillReadCD(40, ranges, 1), 0);
}

// The module reading the library's own drive table, changed through the Host API.
TEST_F(CDModule, FollowsTheHostDriveTable) {
  m_cd->Attach(Kelvo::OS::DriveTableDiscSlots(), Kelvo::OS::SystemCallTable());
  char letter = 0;
  for (char c = 'Z'; c >= 'E' && !letter; --c) {
    if (Kelvo::Host::AddCDDrive(c)) letter = c;
  }
  ASSERT_NE(letter, 0) << "no free drive letter";
  const int drive = letter - 'A';
  const std::vector<uint8_t> first = PatternBytes(16 * kSector, 8);
  const std::vector<uint8_t> second = PatternBytes(16 * kSector, 9);
  DiscImageFile firstFile(first, DiscForm::Plain);
  DiscImageFile secondFile(second, DiscForm::CuePlain);
  std::vector<uint8_t> got(kSector);

  EXPECT_NE(m_cd->GetDriveByIntIndex(drive), nullptr);
  EXPECT_EQ(m_cd->ReadCDSector(letter, 0, got.data(), 1), 0);
  ASSERT_TRUE(Kelvo::Host::InsertDisc(letter, firstFile.Path().c_str()));
  ASSERT_NE(m_cd->ReadCDSector(letter, 5, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin() + 5 * kSector));
  ASSERT_TRUE(Kelvo::Host::EjectDisc(letter));
  EXPECT_EQ(m_cd->ReadCDSector(letter, 5, got.data(), 1), 0);
  ASSERT_TRUE(Kelvo::Host::InsertDisc(letter, secondFile.Path().c_str()));
  ASSERT_NE(m_cd->ReadCDSector(drive, 5, got.data(), 1), 0);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), second.begin() + 5 * kSector));

  EXPECT_TRUE(Kelvo::Host::Unmount(letter));
  EXPECT_EQ(m_cd->ReadCDSector(drive, 5, got.data(), 1), 0);
  Kelvo::Host::DispatchDeviceChanges();
}

TEST(CDModuleLoad, ExportsCreateCDInstanceOnly) {
  if (ModulePath().empty()) GTEST_SKIP() << "this Windows version has no CD access module";
  void* module = OpenModule();
  ASSERT_NE(module, nullptr) << LoadError();
  EXPECT_NE(Symbol(module, "CreateCDInstance"), nullptr);
  // Internal types stay hidden.
  EXPECT_EQ(Symbol(module, "_ZN5Kelvo8CDAccess11DriveNumberEi"), nullptr);
  CloseModule(module);
}

}  // namespace
