// Sector sources: plain images and both BIN/CUE forms of one disc read the same bytes, keep
// every read on the disc, survive interrupted and short reads, and refuse hostile sheets.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "disc/BinCueSource.h"
#include "disc/LinearSource.h"
#include "disc/ReadAhead.h"
#include "disc/SectorSource.h"
#include "platform/DiscFile.h"
#include "support/DiscImages.h"
#ifdef _WIN32
#include "platform/win32/Syscalls.h"
#else
#include "support/SyscallPatch.h"
#endif
#include "support/TempFolder.h"

namespace {

using Kelvo::SectorSource;
using Kelvo::Toc;
using KelvoTest::DiscForm;
using KelvoTest::DiscImageFile;
using KelvoTest::PatternBytes;

constexpr size_t kSector = 2048;
constexpr uint64_t kSectors = 37;

std::unique_ptr<SectorSource> OpenImage(const DiscImageFile& file) {
  return SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), false);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(SectorSource, EveryFormReadsTheSameSectorsAndRanges) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 1);
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    auto source = OpenImage(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->SectorCount(), kSectors);
    std::vector<uint8_t> all(disc.size());
    ASSERT_TRUE(source->ReadSectors(0, kSectors, all.data()));
    EXPECT_EQ(all, disc);

    struct Range {
      uint64_t offset;
      size_t size;
    } ranges[] = {
        {0, 1}, {2047, 2}, {5000, 8192}, {3 * kSector, 3 * kSector}, {disc.size() - 1, 1}};
    for (const Range& r : ranges) {
      SCOPED_TRACE(r.offset);
      std::vector<uint8_t> got(r.size);
      ASSERT_TRUE(source->ReadBytes(r.offset, r.size, got.data()));
      EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + r.offset));
    }
  }
}

TEST(SectorSource, ReadsPastTheEndFail) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 2);
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    auto source = OpenImage(file);
    ASSERT_TRUE(source);
    std::vector<uint8_t> buffer(4 * kSector);
    EXPECT_FALSE(source->ReadSectors(kSectors, 1, buffer.data()));
    EXPECT_FALSE(source->ReadSectors(kSectors - 1, 2, buffer.data()));
    EXPECT_FALSE(source->ReadSectors(UINT64_MAX, 2, buffer.data()));
    EXPECT_FALSE(source->ReadBytes(disc.size(), 1, buffer.data()));
    EXPECT_FALSE(source->ReadBytes(disc.size() - 10, 11, buffer.data()));
    EXPECT_FALSE(source->ReadBytes(UINT64_MAX - 4, 8, buffer.data()));
  }
}

TEST(SectorSource, TrailingPartialSectorIsNoSector) {
  std::vector<uint8_t> bytes = PatternBytes(5 * kSector + 100, 3);
  DiscImageFile file(bytes, DiscForm::Plain);
  auto source = OpenImage(file);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->SectorCount(), 5u);
  uint8_t byte;
  EXPECT_FALSE(source->ReadBytes(5 * kSector, 1, &byte));
}

TEST(SectorSource, TableOfContentsFollowsTheTracks) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 4);
  Toc toc;
  {
    DiscImageFile plain(disc, DiscForm::Plain);
    auto source = OpenImage(plain);
    ASSERT_TRUE(source && source->ReadToc(&toc));
    EXPECT_EQ(toc.firstTrack, 1);
    EXPECT_EQ(toc.lastTrack, 1);
    EXPECT_EQ(toc.tracks[0].adrControl, 0x14);
    EXPECT_EQ(toc.tracks[0].startLba, 0u);
    EXPECT_EQ(toc.leadOutLba, kSectors);
  }
  KelvoDisc::CueOptions options;
  options.dataFlags = "DCP";
  options.audioSectors = 10;
  DiscImageFile cue(disc, DiscForm::CueRaw, options);
  auto source = OpenImage(cue);
  ASSERT_TRUE(source && source->ReadToc(&toc));
  EXPECT_EQ(toc.lastTrack, 2);
  EXPECT_EQ(toc.tracks[0].adrControl, 0x16);
  EXPECT_EQ(toc.tracks[1].number, 2);
  EXPECT_EQ(toc.tracks[1].adrControl, 0x10);
  EXPECT_EQ(toc.tracks[1].startLba, kSectors);
  EXPECT_EQ(toc.leadOutLba, kSectors + 10);
  // Audio sectors are on the disc but hold no user data.
  std::vector<uint8_t> buffer(kSector);
  EXPECT_TRUE(source->ReadSectors(kSectors - 1, 1, buffer.data()));
  EXPECT_FALSE(source->ReadSectors(kSectors, 1, buffer.data()));
}

TEST(SectorSource, TruncatedBinEndsTheDiscEarly) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 5);
  DiscImageFile file(disc, DiscForm::CueRaw);
  std::filesystem::resize_file(file.Folder() + "/disc.bin", 3 * 2352 + 1000);
  auto source = OpenImage(file);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->SectorCount(), 3u);
  std::vector<uint8_t> buffer(kSector);
  ASSERT_TRUE(source->ReadSectors(2, 1, buffer.data()));
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disc.begin() + 2 * kSector));
  EXPECT_FALSE(source->ReadSectors(3, 1, buffer.data()));
}

TEST(SectorSource, RefusesWhatIsNoDisc) {
  std::string folder = KelvoTest::MakeTempFolder();
  std::filesystem::create_directory(folder + "/inner");
  WriteText(folder + "/outside.bin", std::string(4 * 2352, '\0'));
  WriteText(folder + "/inner/climb.cue",
            "FILE \"../outside.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  WriteText(folder + "/inner/missing.cue",
            "FILE \"nothing.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
  WriteText(folder + "/short.cue",
            "FILE \"outside.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n");
  WriteText(folder + "/huge.cue", std::string(70 * 1024, ' '));
  struct Case {
    std::string path;
    bool isDevice;
  } cases[] = {{folder + "/inner/climb.cue", false},
               {folder + "/inner/missing.cue", false},
               {folder + "/short.cue", false},
               {folder + "/huge.cue", false},
               {folder + "/inner", false},
               {folder + "/nothing.img", false},
               {"", false},
               {folder + "/outside.bin", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(SectorSource::Open(Kelvo::Sys::Calls(), c.path.c_str(), c.isDevice));
  }
  Kelvo::Status why;
  EXPECT_FALSE(
      Kelvo::BinCueSource::Open(Kelvo::Sys::Calls(), (folder + "/short.cue").c_str(), &why));
  EXPECT_EQ(why.Code(), Kelvo::StatusCode::kCorrupt);
  EXPECT_STREQ(why.Text(), "outside.bin is too short");
  std::filesystem::remove_all(folder);
}

#ifndef _WIN32  // POSIX only: faults and fakes through the POSIX system-call table
// pread and preadv that hand out at most 100 bytes a call: sources must go on reading, also
// from the middle of a vector.
ssize_t ShortPread(int fd, void* buffer, size_t count, off_t offset) {
  return Kelvo::Sys::RealCalls().pread(fd, buffer, std::min<size_t>(count, 100), offset);
}
ssize_t ShortPreadv2(int fd, const struct iovec* vectors, int count, off_t offset, int flags) {
  struct iovec trimmed[2];
  size_t room = 100;
  int used = 0;
  for (; used < count && used < 2 && room > 0; ++used) {
    trimmed[used] = vectors[used];
    trimmed[used].iov_len = std::min(room, vectors[used].iov_len);
    room -= trimmed[used].iov_len;
  }
  return Kelvo::Sys::RealCalls().preadv2(fd, trimmed, used, offset, flags);
}

TEST(SectorSource, InterruptedAndShortReadsAreRetried) {
  using Pread = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>;
  using Preadv = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2>;
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 6);
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    const bool scattered = KelvoTest::StoresRawSectors(form);
    DiscImageFile file(disc, form);
    auto source = OpenImage(file);
    ASSERT_TRUE(source);
    std::vector<uint8_t> got(3 * kSector + 7);
    {
      auto plain = Pread::Fail(1, EINTR, 2);
      auto vectored = Preadv::Fail(1, EINTR, 2);
      ASSERT_TRUE(source->ReadBytes(kSector + 1, got.size(), got.data()));
      EXPECT_TRUE(scattered ? vectored.Fired() : plain.Fired());
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + kSector + 1));
    {
      Pread plain(&ShortPread);
      Preadv vectored(&ShortPreadv2);
      std::fill(got.begin(), got.end(), 0);
      ASSERT_TRUE(source->ReadBytes(kSector + 1, got.size(), got.data()));
    }
    EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + kSector + 1));
    {
      auto plain = Pread::Fail(1, EIO);
      auto vectored = Preadv::Fail(1, EIO);
      EXPECT_FALSE(source->ReadBytes(0, 10, got.data()));
    }
  }
}

// A table of its own that counts the calls made through it.
struct CountedCalls {
  static int opens, closes, preads, preadvs, advices;
  static int Open(const char* path, int flags, mode_t mode) {
    ++opens;
    return Kelvo::Sys::RealCalls().open(path, flags, mode);
  }
  static int Close(int fd) {
    ++closes;
    return Kelvo::Sys::RealCalls().close(fd);
  }
  static ssize_t Pread(int fd, void* buffer, size_t count, off_t offset) {
    ++preads;
    return Kelvo::Sys::RealCalls().pread(fd, buffer, count, offset);
  }
  static ssize_t Preadv2(int fd, const struct iovec* vectors, int count, off_t offset, int flags) {
    ++preadvs;
    return Kelvo::Sys::RealCalls().preadv2(fd, vectors, count, offset, flags);
  }
  static int Fadvise(int fd, off_t offset, off_t length, int advice) {
    ++advices;
    return Kelvo::Sys::RealCalls().posix_fadvise(fd, offset, length, advice);
  }
};
int CountedCalls::opens, CountedCalls::closes, CountedCalls::preads, CountedCalls::preadvs,
    CountedCalls::advices;

// The library and the CD access module hand a source the table to call through: it must use
// that one, for every call (reads, runs of raw sectors, read-ahead advice), and close what it
// opened.
TEST(SectorSource, MakesEveryCallThroughTheTableItIsGiven) {
  const std::vector<uint8_t> disc = PatternBytes(kSectors * kSector, 9);
  Kelvo::Sys::Table counted = Kelvo::Sys::RealCalls();
  counted.open = &CountedCalls::Open;
  counted.close = &CountedCalls::Close;
  counted.pread = &CountedCalls::Pread;
  counted.preadv2 = &CountedCalls::Preadv2;
  counted.posix_fadvise = &CountedCalls::Fadvise;
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    DiscImageFile file(disc, form);
    CountedCalls::opens = CountedCalls::closes = CountedCalls::preads = 0;
    CountedCalls::preadvs = CountedCalls::advices = 0;
    // The process's table fails everything the source might reach for.
    auto noOpen = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::open>::Fail(1, EIO, 1000);
    auto noRead = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>::Fail(1, EIO, 1000);
    auto noReadv = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2>::Fail(1, EIO, 1000);
    auto noAdvice = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::posix_fadvise>::Fail(1, EIO, 1000);
    {
      auto source = SectorSource::Open(counted, file.Path().c_str(), false);
      ASSERT_TRUE(source);
      std::vector<uint8_t> got(4 * kSector);
      ASSERT_TRUE(source->ReadSectors(5, 1, got.data()));
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + kSector, disc.begin() + 5 * kSector));
      ASSERT_TRUE(source->ReadBytes(kSector + 3, got.size(), got.data()));
      EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + kSector + 3));
      // The advice first asks whether the image is in the page cache.
      source->WillRead({{0, 8192}});
      EXPECT_GT(CountedCalls::preadvs, 0);
    }
    EXPECT_GT(CountedCalls::opens, 0);
    EXPECT_GT(CountedCalls::preads, 0);
    EXPECT_EQ(CountedCalls::closes, CountedCalls::opens);
    EXPECT_FALSE(noOpen.Fired());
    EXPECT_FALSE(noRead.Fired());
    EXPECT_FALSE(noReadv.Fired());
    EXPECT_FALSE(noAdvice.Fired());
  }
}

// Every posix_fadvise(WILLNEED) the sources make: file offset and length.
std::vector<std::pair<off_t, off_t>> g_advised;
int RecordAdvice(int, off_t offset, off_t length, int advice) {
  if (advice == POSIX_FADV_WILLNEED) g_advised.push_back({offset, length});
  return 0;
}

// Drops a file's pages from the page cache; false where that cannot be done (tmpfs keeps them).
bool DropPages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool dropped = fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return dropped && !Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), path.c_str()).Cached(0);
}

TEST(SectorSource, ReadAheadAdviceCoversTheRangesOfAColdImageInPiecesTheKernelReadsWhole) {
  constexpr uint64_t kSectorsOnDisc = 400;
  constexpr off_t kPiece = 128 * 1024;  // the kernel reads no more than its window per piece
  const std::vector<uint8_t> disc = PatternBytes(kSectorsOnDisc * kSector, 9);
  const uint64_t end = disc.size();
  const std::vector<Kelvo::DiscRange> ranges = {
      {0, 8192},
      {3 * kSector + 100, 100},    // inside one sector
      {10 * kSector, 128 * 1024},  // one whole piece
      {80 * kSector, 300 * 1024},  // three pieces
      {end - 1000, 8192},          // cut at the end of the disc
      {end + 10, 10},              // past the end
  };
  struct Case {
    DiscForm form;
    const char* dataFile;
    uint64_t sector;  // bytes per sector in the data file
  } cases[] = {{DiscForm::Plain, "disc.img", 2048},
               {DiscForm::CueRaw, "disc.bin", 2352},
               {DiscForm::CuePlain, "disc.bin", 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(KelvoTest::DiscFormName(c.form));
    DiscImageFile file(disc, c.form);
    const std::string data = file.Folder() + "/" + c.dataFile;
    // Opened first: the format probe reads the file's first and last bytes.
    auto source = OpenImage(file);
    ASSERT_TRUE(source);
    if (!DropPages(data)) GTEST_SKIP() << "the page cache cannot be emptied of " << data;
    KelvoTest::SyscallPatch<&Kelvo::Sys::Table::posix_fadvise> record(&RecordAdvice);
    g_advised.clear();
    source->WillRead(ranges);
    const off_t s = off_t(c.sector);
    // The file bytes of each range, in pieces of at most kPiece.
    std::vector<std::pair<off_t, off_t>> expected;
    auto inPieces = [&](off_t at, off_t size) {
      for (off_t done = 0; done < size; done += kPiece) {
        expected.push_back({at + done, std::min(kPiece, size - done)});
      }
    };
    if (c.form == DiscForm::Plain) {
      inPieces(0, 8192);
      inPieces(3 * 2048 + 100, 100);
      inPieces(10 * 2048, 128 * 1024);
      inPieces(80 * 2048, 300 * 1024);
      inPieces(off_t(end) - 1000, 1000);
    } else {  // whole sectors of the .bin
      inPieces(0, 4 * s);
      inPieces(3 * s, s);
      inPieces(10 * s, 64 * s);
      inPieces(80 * s, 150 * s);
      inPieces(off_t(kSectorsOnDisc - 1) * s, s);
    }
    EXPECT_EQ(g_advised, expected);

    // Once the image is in the page cache, nothing is advised.
    std::vector<uint8_t> all(disc.size());
    ASSERT_TRUE(source->ReadBytes(0, all.size(), all.data()));
    g_advised.clear();
    source->WillRead(ranges);
    EXPECT_TRUE(g_advised.empty());
  }
}

// Which pages of the file are in the page cache; empty when that cannot be told.
std::vector<bool> ResidentPages(const std::string& path) {
  std::vector<bool> resident;
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size <= 0) {
    if (fd >= 0) close(fd);
    return resident;
  }
  const size_t size = size_t(info.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return resident;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  if (mincore(map, size, pages.data()) == 0) {
    for (unsigned char p : pages) resident.push_back((p & 1) != 0);
  }
  munmap(map, size);
  return resident;
}

TEST(SectorSource, ALongRangeIsReadAheadByReadingItEvenWhenItsStartIsCached) {
  // As a sweep of a whole partition comes right after the reads of its directories.
  constexpr off_t kLong = 1024 * 1024;
  constexpr off_t kSweepRead = 256 * 1024;
  constexpr off_t kPiece = 128 * 1024;
  struct Case {
    const char* name;
    int failingRead;                               // 0: none
    std::vector<std::pair<off_t, off_t>> advised;  // after the sweep stopped
  } cases[] = {
      {"read whole", 0, {}},
      {"the second read fails",
       2,
       {{kSweepRead, kPiece},
        {kSweepRead + kPiece, kPiece},
        {kSweepRead + 2 * kPiece, kPiece},
        {kSweepRead + 3 * kPiece, kPiece},
        {kSweepRead + 4 * kPiece, kPiece},
        {kSweepRead + 5 * kPiece, kPiece}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscImageFile file(PatternBytes(2 * kLong, 11), DiscForm::Plain);
    auto source = OpenImage(file);
    ASSERT_TRUE(source);
    if (!DropPages(file.Path())) GTEST_SKIP() << "the page cache cannot be emptied";
    {
      // Only the first page: no read-ahead on this descriptor.
      const int fd = open(file.Path().c_str(), O_RDONLY);
      ASSERT_GE(fd, 0);
      char byte;
      EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM), 0);
      EXPECT_EQ(pread(fd, &byte, 1, 0), 1);
      close(fd);
    }
    // Asked through mincore: a read that finds no page, even one that may not wait, starts
    // the kernel's read-ahead there.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<bool> resident = ResidentPages(file.Path());
    ASSERT_FALSE(resident.empty());
    ASSERT_TRUE(resident.front());
    if (resident[size_t(kLong - 1) / page]) GTEST_SKIP() << "the kernel read ahead on its own";
    KelvoTest::SyscallPatch<&Kelvo::Sys::Table::posix_fadvise> record(&RecordAdvice);
    auto failing = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::pread>::Fail(
        std::max(c.failingRead, 1), EIO, c.failingRead > 0 ? 1 : 0);
    g_advised.clear();
    // The sweep on the caller's thread: a plain image's own sweeps run on a thread of their
    // own (BackgroundSweepTest).
    Kelvo::WillNeedUnlessCached({{source->PlainFile(), 0, uint64_t(kLong)}});
    EXPECT_EQ(g_advised, c.advised);
    if (c.failingRead == 0) {
      resident = ResidentPages(file.Path());
      EXPECT_TRUE(std::all_of(resident.begin(), resident.begin() + kLong / off_t(page),
                              [](bool in) { return in; }));
    }
  }
}

// A drive's kernel CD-ROM interface, answering for a disc of two tracks.
int FakeCdromIoctl(int, unsigned long request, void* argument) {
  if (request == CDROMREADTOCHDR) {
    auto* header = static_cast<cdrom_tochdr*>(argument);
    header->cdth_trk0 = 1;
    header->cdth_trk1 = 2;
    return 0;
  }
  if (request == CDROMREADTOCENTRY) {
    auto* entry = static_cast<cdrom_tocentry*>(argument);
    if (entry->cdte_format != CDROM_LBA) return -1;
    entry->cdte_adr = 1;
    if (entry->cdte_track == 1) {
      entry->cdte_ctrl = 4;
      entry->cdte_addr.lba = 0;
    } else if (entry->cdte_track == 2) {
      entry->cdte_ctrl = 0;
      entry->cdte_addr.lba = 20;
    } else if (entry->cdte_track == CDROM_LEADOUT) {
      entry->cdte_ctrl = 0;
      entry->cdte_addr.lba = 30;
    } else {
      return -1;
    }
    return 0;
  }
  errno = ENOTTY;
  return -1;
}

// Every file opened counts as a block device.
int BlockDeviceFstat(int fd, struct stat* out) {
  const int result = Kelvo::Sys::RealCalls().fstat(fd, out);
  if (result == 0) out->st_mode = S_IFBLK | 0660;
  return result;
}

int g_cdromRequests = 0;
int CountedCdromIoctl(int fd, unsigned long request, void* argument) {
  ++g_cdromRequests;
  return FakeCdromIoctl(fd, request, argument);
}

TEST(SectorSource, OpticalDriveTakesSizeAndTocFromTheKernel) {
  // A regular file stands in for the block device; the CD-ROM requests are answered here.
  const std::vector<uint8_t> disc = PatternBytes(30 * kSector, 7);
  DiscImageFile file(disc, DiscForm::Plain);
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::ioctl> drive(&FakeCdromIoctl);
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::fstat> blockDevice(&BlockDeviceFstat);
  auto source = SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), true);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->SectorCount(), 30u);
  {
    // A drive reads ahead on nobody's advice: whole files it may not be asked for.
    KelvoTest::SyscallPatch<&Kelvo::Sys::Table::posix_fadvise> record(&RecordAdvice);
    g_advised.clear();
    source->WillRead({{0, 8192}, {5 * kSector, 2048}});
    EXPECT_TRUE(g_advised.empty());
  }
  Toc toc;
  ASSERT_TRUE(source->ReadToc(&toc));
  EXPECT_EQ(toc.lastTrack, 2);
  EXPECT_EQ(toc.tracks[0].adrControl, 0x14);
  EXPECT_EQ(toc.tracks[1].adrControl, 0x10);
  EXPECT_EQ(toc.tracks[1].startLba, 20u);
  std::vector<uint8_t> got(kSector);
  ASSERT_TRUE(source->ReadSectors(29, 1, got.data()));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), disc.begin() + 29 * kSector));
}

// A drive's node that is no longer a block device is asked nothing: another kind of device
// could read the CD-ROM request numbers as its own.
TEST(SectorSource, OpticalDriveThatIsNoBlockDeviceIsAskedNothing) {
  DiscImageFile file(PatternBytes(30 * kSector, 9), DiscForm::Plain);
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::ioctl> drive(&CountedCdromIoctl);
  g_cdromRequests = 0;
  Kelvo::Status why;
  EXPECT_FALSE(SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), true, &why));
  EXPECT_STREQ(why.Text(), "the drive is not a block device");
  EXPECT_EQ(g_cdromRequests, 0);
}

TEST(SectorSource, OpticalDriveWithoutDiscIsRefused) {
  DiscImageFile file(PatternBytes(kSector, 8), DiscForm::Plain);
  KelvoTest::SyscallPatch<&Kelvo::Sys::Table::fstat> blockDevice(&BlockDeviceFstat);
  auto noMedium = KelvoTest::SyscallPatch<&Kelvo::Sys::Table::ioctl>::Fail(1, ENOMEDIUM, 100);
  EXPECT_FALSE(SectorSource::Open(Kelvo::Sys::Calls(), file.Path().c_str(), true));
  EXPECT_TRUE(noMedium.Fired());
}

#endif  // _WIN32

#ifndef _WIN32  // POSIX only: the kernel's CD-ROM device /dev/sr0
TEST(SectorSource, RealOpticalDrive) {
  if (access("/dev/sr0", R_OK) != 0) GTEST_SKIP() << "no optical drive (/dev/sr0) on this host";
  auto source = SectorSource::Open(Kelvo::Sys::Calls(), "/dev/sr0", true);
  if (!source) GTEST_SKIP() << "/dev/sr0 holds no readable disc";
  Toc toc;
  ASSERT_TRUE(source->ReadToc(&toc));
  EXPECT_GE(toc.lastTrack, toc.firstTrack);
  std::vector<uint8_t> sector(kSector);
  if (source->SectorCount() > 0) {
    EXPECT_TRUE(source->ReadSectors(0, 1, sector.data()));
  }
  EXPECT_FALSE(source->ReadSectors(source->SectorCount(), 1, sector.data()));
}
#endif  // _WIN32

}  // namespace
