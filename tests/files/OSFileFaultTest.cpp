// Host file writes on a failing disk: the Nth write the stream makes fails with ENOSPC, for
// N = 1, 2, ... until a run no longer reaches the fault. Whether the fault meets a Write, the
// flush of a Seek or the flush of Close, the caller is told: a short Write and Failed(), a
// failed Seek and Failed(), or a Close that answers false.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "support/SyscallPatch.h"
#include "support/TempDrive.h"

namespace {

using KelvoTest::SyscallPatch;
using KelvoTest::TempDrive;

std::vector<char> Pattern(size_t size) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 251);
  return bytes;
}

std::vector<char> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How a writer ends: straight to Close, or with a Seek first (which writes out the buffer).
enum class Ending { Close, SeekThenClose };

TEST(OSFileFaults, NoSpaceAtEveryWriteIsReported) {
  struct Case {
    const char* what;
    long piece;  // bytes per Write
    Ending ending;
  } cases[] = {
      {"small pieces, gathered in the stream's buffer", 3000, Ending::Close},
      {"small pieces, then a seek", 3000, Ending::SeekThenClose},
      {"pieces larger than the buffer, written through", 100000, Ending::Close},
  };
  std::vector<char> data = Pattern(400000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDrive tree;
    Kelvo::FString path(tree.Host("out.bin").c_str());
    bool reached = true;
    for (int n = 1; reached; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " fails");
      ASSERT_LT(n, 1000) << "every run still meets the fault";
      Kelvo::File* file = path.Open("wb");
      ASSERT_NE(file, nullptr);
      bool told = false;  // some answer said the bytes did not all arrive
      bool closed = false;
      {
        auto fault = SyscallPatch<&Kelvo::Sys::Table::write>::Fail(n, ENOSPC);
        for (long at = 0; at < long(data.size()) && !told; at += c.piece) {
          const long piece = std::min<long>(c.piece, long(data.size()) - at);
          if (file->Write(piece, data.data() + at) != piece) {
            EXPECT_TRUE(file->Failed()) << "a short Write left Failed() clear";
            told = true;
          }
        }
        if (c.ending == Ending::SeekThenClose && !told && file->Seek(0, 0) != 1) {
          EXPECT_TRUE(file->Failed()) << "a failed Seek left Failed() clear";
          told = true;
        }
        const bool failedBeforeClose = file->Failed();
        closed = file->Close();
        if (failedBeforeClose) {
          EXPECT_FALSE(closed) << "Close answered true after a failure";
        }
        reached = fault.Fired();
      }
      if (!reached) {
        EXPECT_FALSE(told);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Contents(tree.Path("out.bin")), data);
        break;
      }
      EXPECT_TRUE(told || !closed) << "the lost bytes were reported nowhere";
    }
  }
}

}  // namespace
