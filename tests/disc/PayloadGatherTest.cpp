// Payload gathers: the user data of sectors stored with more than their payload reaches the
// caller's buffer whole, in one preadv per run of up to 1023 sectors, and never a byte past the
// bytes asked for.
#include <gtest/gtest.h>

#include <fstream>

#include "disc/PayloadGather.h"
#include "platform/DiscFile.h"
#ifdef _WIN32
#include "platform/win32/Syscalls.h"
#else
#include "support/SyscallPatch.h"
#endif
#include "support/TempFolder.h"

namespace {

constexpr size_t kPayload = 2048;
constexpr uint8_t kFiller = 0xEE;  // every byte of a sector outside its payload
constexpr uint8_t kGuard = 0x5A;   // the caller's bytes around the ones asked for

// A sector form and what one read of it asks for.
struct Case {
  const char* what;
  uint32_t stride;
  uint32_t dataOffset;
  size_t within;  // into the first payload
  size_t size;
};

uint8_t PayloadByte(size_t sector, size_t at) { return uint8_t(sector * 7 + at * 13 + 1); }

// A file of `sectors` sectors of the case's form, after a lead of `lead` bytes.
std::string WriteSectors(const std::string& folder, const Case& c, size_t sectors, size_t lead) {
  std::vector<uint8_t> bytes(lead + sectors * c.stride, kFiller);
  for (size_t s = 0; s < sectors; ++s) {
    for (size_t i = 0; i < kPayload; ++i) {
      bytes[lead + s * c.stride + c.dataOffset + i] = PayloadByte(s, i);
    }
  }
  const std::string path = folder + "/sectors.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

#ifndef _WIN32
int preadvCalls = 0;
ssize_t CountedPreadv2(int fd, const struct iovec* vectors, int count, off_t offset, int flags) {
  ++preadvCalls;
  return Kelvo::Sys::RealCalls().preadv2(fd, vectors, count, offset, flags);
}
#endif

TEST(PayloadGather, ReadsEveryPayloadAndNothingPastTheBytesAskedFor) {
  constexpr size_t k = kPayload;
  const Case cases[] = {
      {"64 KiB of raw mode 1", 2352, 16, 0, 32 * k},
      {"one byte", 2352, 16, 2047, 1},
      {"a short first payload, a last one shorter than the bytes before it", 2352, 16, 2000, 148},
      {"a last payload shorter than the bytes before it", 2352, 16, 0, 3 * k + 10},
      {"a last payload one short of the bytes before it", 2352, 16, 0, k + 303},
      {"a last payload as long as the bytes before it", 2352, 16, 0, k + 304},
      {"as many sectors as one call takes", 2352, 16, 0, 1023 * k},
      {"one sector more than one call takes", 2352, 16, 0, 1024 * k},
      {"three calls, from inside a sector", 2352, 16, 5, 2100 * k - 9},
      {"mode 2 form 1, raw", 2352, 24, 100, 40 * k + 1},
      {"2336-byte sectors", 2336, 8, 0, 5 * k + 287},
      {"raw sectors with subchannel data", 2448, 16, 1, 6 * k + 399},
  };
  const std::string folder = KelvoTest::MakeTempFolder("kelvo-gather");
  ASSERT_FALSE(folder.empty());
  constexpr size_t kLead = 1000;  // the sectors need not start the file
  Kelvo::PayloadGather gather;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t sectors = (c.within + c.size + k - 1) / k + 1;
    const std::string path = WriteSectors(folder, c, sectors, kLead);
    const Kelvo::DiscFile file = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), path.c_str());
    ASSERT_TRUE(file.IsOpen());
    constexpr size_t kMargin = 512;
    std::vector<uint8_t> buffer(c.size + 2 * kMargin, kGuard);
#ifndef _WIN32
    KelvoTest::SyscallPatch<&Kelvo::Sys::Table::preadv2> counted(&CountedPreadv2);
    preadvCalls = 0;
#endif
    ASSERT_TRUE(gather.Read(file, kLead, c.stride, c.dataOffset, c.within, c.size,
                            buffer.data() + kMargin));
#ifndef _WIN32
    const size_t payloads = (c.within + c.size + k - 1) / k;
    EXPECT_EQ(preadvCalls, int((payloads + 1022) / 1023));
#endif
    size_t wrong = 0;
    for (size_t i = 0; i < c.size; ++i) {
      const size_t at = c.within + i;
      wrong += buffer[kMargin + i] != PayloadByte(at / k, at % k);
    }
    EXPECT_EQ(wrong, 0u);
    for (size_t i = 0; i < kMargin; ++i) {
      ASSERT_EQ(buffer[i], kGuard) << "before the buffer, at " << i;
      ASSERT_EQ(buffer[kMargin + c.size + i], kGuard) << "past the buffer, at " << i;
    }
  }
  KelvoTest::RemoveTree(folder);
}

TEST(PayloadGather, AReadPastTheFileFails) {
  const Case c{"raw", 2352, 16, 0, 0};
  const std::string folder = KelvoTest::MakeTempFolder("kelvo-gather");
  ASSERT_FALSE(folder.empty());
  const std::string path = WriteSectors(folder, c, 4, 0);
  const Kelvo::DiscFile file = Kelvo::DiscFile::Open(Kelvo::Sys::Calls(), path.c_str());
  ASSERT_TRUE(file.IsOpen());
  std::vector<uint8_t> buffer(5 * kPayload);
  Kelvo::PayloadGather gather;
  EXPECT_TRUE(gather.Read(file, 0, c.stride, c.dataOffset, 0, 4 * kPayload, buffer.data()));
  EXPECT_FALSE(gather.Read(file, 0, c.stride, c.dataOffset, 0, 5 * kPayload, buffer.data()));
  KelvoTest::RemoveTree(folder);
}

}  // namespace
