// Host files through FString::Open: reading, writing, seeking, failures told from the end of
// the file, and the ownership rules of Close and delete.
#ifndef _WIN32
#include <dirent.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"

namespace {

#ifndef _WIN32
using KelvoTest::SyscallPatch;
#endif
using KelvoTest::TempDrive;

#ifndef _WIN32
// Descriptors this process has open now (entries of /proc/self/fd, the listing's own excluded).
int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count - 3;  // ".", ".." and the listing's own descriptor
}
#endif

TEST(OSFile, MissingFileOpensOnlyForWritingWhichCreatesIt) {
  TempDrive tree;
  Kelvo::FString path(tree.Host("new.bin").c_str());
  EXPECT_EQ(nullptr, path.Open("rb"));
  EXPECT_FALSE(tree.Exists("new.bin"));

  Kelvo::File* file = path.Open("wb");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(file->Close());
  EXPECT_TRUE(tree.Exists("new.bin"));
}

TEST(OSFile, MissingFolderOpensNothing) {
  TempDrive tree;
  EXPECT_EQ(nullptr, Kelvo::FString(tree.Host("no/such/file.bin").c_str()).Open("wb"));
  EXPECT_EQ(nullptr, Kelvo::FString(tree.Host("file.bin").c_str()).Open(nullptr));
}

TEST(OSFile, ReadsInChunksToTheEnd) {
  TempDrive tree;
  tree.WriteFileOfSize("data.bin", 20000);
  Kelvo::File* file = Kelvo::FString(tree.Host("data.bin").c_str()).Open("rb");
  ASSERT_NE(nullptr, file);
  std::vector<unsigned char> buffer(16384);
  EXPECT_EQ(16384, file->Read(16384, buffer.data()));
  EXPECT_EQ(1, buffer[0]);
  EXPECT_EQ(3616, file->Read(16384, buffer.data()));
  EXPECT_EQ(0, file->Read(16384, buffer.data()));
  EXPECT_TRUE(file->Close());
}

TEST(OSFile, SeekAnswersSuccessAndTellThePosition) {
  TempDrive tree;
  tree.WriteFileOfSize("data.bin", 20000);
  Kelvo::File* file = Kelvo::FString(tree.Host("data.bin").c_str()).Open("rb");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(1, file->Seek(0, 2));
  EXPECT_EQ(20000, file->Tell());
  EXPECT_EQ(1, file->Seek(-100, 1));
  EXPECT_EQ(19900, file->Tell());
  EXPECT_EQ(0, file->Seek(-1, 0));
  EXPECT_EQ(19900, file->Tell());
  EXPECT_EQ(1, file->Seek(16, 0));
  unsigned char byte = 0;
  EXPECT_EQ(1, file->Read(1, &byte));
  EXPECT_EQ(static_cast<unsigned char>(16 * 7 + 1), byte);
  file->Close();
}

TEST(OSFile, WritesWhatItIsGivenAndNothingForEmptyCounts) {
  TempDrive tree;
  Kelvo::FString path(tree.Host("out.bin").c_str());
  Kelvo::File* file = path.Open("w+b");
  ASSERT_NE(nullptr, file);
  char data[] = "sample bytes";
  EXPECT_EQ(0, file->Write(0, data));
  EXPECT_EQ(0, file->Write(-4, data));
  EXPECT_EQ(0, file->Tell());
  EXPECT_EQ(12, file->Write(12, data));
  EXPECT_EQ(1, file->Seek(0, 0));
  char back[16] = {};
  EXPECT_EQ(0, file->Read(0, back));
  EXPECT_EQ(0, file->Read(-1, back));
  EXPECT_EQ(12, file->Read(sizeof back, back));
  EXPECT_STREQ("sample bytes", back);
  EXPECT_TRUE(file->Close());
}

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST(OSFile, AFailedReadIsToldFromTheEnd) {
  TempDrive tree;
  tree.WriteFileOfSize("data.bin", 20000);
  Kelvo::FString path(tree.Host("data.bin").c_str());
  std::vector<unsigned char> buffer(16384);

  Kelvo::File* whole = path.Open("rb");
  ASSERT_NE(nullptr, whole);
  while (whole->Read(16384, buffer.data()) > 0) {
  }
  EXPECT_FALSE(whole->Failed());  // the end of the file is no failure
  EXPECT_TRUE(whole->Close());

  Kelvo::File* failing = path.Open("rb");
  ASSERT_NE(nullptr, failing);
  {
    auto fault = SyscallPatch<&Kelvo::Sys::Table::read>::Fail(1, EIO);
    EXPECT_EQ(0, failing->Read(100, buffer.data()));
    EXPECT_TRUE(fault.Fired());
  }
  EXPECT_TRUE(failing->Failed());
  EXPECT_FALSE(failing->Close());
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
// Write at most 100 bytes a call, and read at most 100: the stream must go on.
ssize_t ShortWrite(int fd, const void* data, size_t count) {
  return Kelvo::Sys::RealCalls().write(fd, data, std::min<size_t>(count, 100));
}
ssize_t ShortRead(int fd, void* buffer, size_t count) {
  return Kelvo::Sys::RealCalls().read(fd, buffer, std::min<size_t>(count, 100));
}

// Writes `data` in one piece and reads it back in one piece.
void RoundTrip(const Kelvo::FString& path, std::vector<char>& data) {
  const long size = static_cast<long>(data.size());
  Kelvo::File* out = path.Open("wb");
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(size, out->Write(size, data.data()));
  EXPECT_TRUE(out->Close());
  Kelvo::File* in = path.Open("rb");
  ASSERT_NE(nullptr, in);
  std::vector<char> back(data.size() + 1);
  EXPECT_EQ(size, in->Read(size + 1, back.data()));
  EXPECT_FALSE(in->Failed());
  EXPECT_TRUE(in->Close());
  back.pop_back();
  EXPECT_EQ(back, data);
}

TEST(OSFile, InterruptedAndShortTransfersMoveEveryByte) {
  TempDrive tree;
  Kelvo::FString path(tree.Host("out.bin").c_str());
  std::vector<char> data(30000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  {
    SCOPED_TRACE("interrupted");
    auto writes = SyscallPatch<&Kelvo::Sys::Table::write>::Fail(1, EINTR, 3);
    auto reads = SyscallPatch<&Kelvo::Sys::Table::read>::Fail(1, EINTR, 3);
    RoundTrip(path, data);
    EXPECT_TRUE(writes.Fired());
    EXPECT_TRUE(reads.Fired());
  }
  {
    SCOPED_TRACE("short");
    SyscallPatch<&Kelvo::Sys::Table::write> writes(&ShortWrite);
    SyscallPatch<&Kelvo::Sys::Table::read> reads(&ShortRead);
    RoundTrip(path, data);
  }
}
#endif  // _WIN32

// Appending streams stand where fopen's would, and every write goes to the end.
TEST(OSFile, AppendingStreamsStandWhereFopensWould) {
  TempDrive tree;
  for (const char* mode : {"ab", "a+b"}) {
    SCOPED_TRACE(mode);
    tree.WriteFileOfSize("log.bin", 10);
    FILE* reference = std::fopen(tree.Path("log.bin").c_str(), mode);
    ASSERT_NE(nullptr, reference);
    const long expected = std::ftell(reference);
    std::fclose(reference);

    Kelvo::File* file = Kelvo::FString(tree.Host("log.bin").c_str()).Open(mode);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(expected, file->Tell());
    char more[] = "more";
    EXPECT_EQ(4, file->Write(4, more));
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(14, static_cast<long>(std::filesystem::file_size(tree.Path("log.bin"))));
  }
}

#ifndef _WIN32  // POSIX only: the process's descriptors in /proc
// Closing releases the object and its stream; deleting an open file closes it once. A second
// close of one stream, or a lost object, is caught by the sanitizers; the descriptors show the
// stream went.
TEST(OSFile, CloseAndDeleteEachReleaseTheStreamOnce) {
  TempDrive tree;
  tree.WriteFileOfSize("data.bin", 10);
  Kelvo::FString path(tree.Host("data.bin").c_str());
  const int before = OpenDescriptors();

  Kelvo::File* closed = path.Open("rb");
  ASSERT_NE(nullptr, closed);
  EXPECT_EQ(before + 1, OpenDescriptors());
  EXPECT_TRUE(closed->Close());
  EXPECT_EQ(before, OpenDescriptors());

  Kelvo::File* deleted = path.Open("rb");
  ASSERT_NE(nullptr, deleted);
  EXPECT_EQ(before + 1, OpenDescriptors());
  delete deleted;
  EXPECT_EQ(before, OpenDescriptors());
}
#endif  // _WIN32

TEST(OSFile, WithoutAStreamEveryOperationAnswersTheClosedValue) {
  auto* file = new Kelvo::OSFile(nullptr);
  char buffer[4] = {};
  EXPECT_EQ(nullptr, file->GetHandle());
  EXPECT_EQ(0, file->Read(4, buffer));
  EXPECT_EQ(0, file->Write(4, buffer));
  EXPECT_EQ(-1, file->Seek(0, 0));
  EXPECT_EQ(-1, file->Tell());
  // Released all the same (a leak would show under LSan).
  EXPECT_FALSE(file->Close());
}

TEST(OSFile, ReadOnlyFileOpensForReadingOnlyAlsoAsRoot) {
  TempDrive tree;
  tree.WriteFileOfSize("locked.bin", 8);
  tree.MakeReadOnly("locked.bin");
  Kelvo::FString path(tree.Host("locked.bin").c_str());
  for (const char* mode : {"wb", "r+b", "w+b", "ab"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(nullptr, path.Open(mode));
  }
  Kelvo::File* file = path.Open("rb");
  ASSERT_NE(nullptr, file);
  file->Close();
  EXPECT_EQ(8, static_cast<long>(std::filesystem::file_size(tree.Path("locked.bin"))));
}

}  // namespace
