// Host files through FString::Open: reading, writing, seeking, and the ownership rules of
// Close and delete.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "support/TempDrive.h"

namespace {

using KelvoTest::TempDrive;

// Descriptors this process has open now (entries of /proc/self/fd, the listing's own excluded).
int OpenDescriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (::readdir(dir) != nullptr) ++count;
  ::closedir(dir);
  return count - 3;  // ".", ".." and the listing's own descriptor
}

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
