// The working directory through path values: reading and changing it, the stack of saved
// directories with its bounds and its unwinding at teardown, and completing relative paths.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include <string>

#include "kelvo/FString.h"
#ifndef _WIN32
#include "support/SyscallPatch.h"
#endif
#include "support/TempDrive.h"
#include "volumes/CurrentDir.h"
#include "volumes/FSystemTestAccess.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::TempDrive;

std::string RealCwd() {
  std::string buffer(8192, '\0');
  if (getcwd(&buffer[0], buffer.size()) == nullptr) return std::string();
  return buffer.c_str();
}

std::string Internal(const FString& path) {
  char* text = path.GetPath(true, true);
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

std::string Slashed(char letter, const std::string& rest) {
  return "/" + std::string(1, letter) + "/" + rest;
}

// Each test starts and ends with an empty stack, in the directory it started in.
class WorkingDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KelvoTest::DrainNotices();
    m_start = RealCwd();
    ASSERT_FALSE(m_start.empty());
    ASSERT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 0);
    m_drive.MakeFolder("Samples/Kits");
    m_drive.MakeFolder("Work");
    KelvoTest::DrainNotices();
  }
  void TearDown() override {
    while (FString::PopCWD()) {
    }
    EXPECT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 0);
    EXPECT_EQ(chdir(m_start.c_str()), 0);
  }
  void Enter(const std::string& rest) { ASSERT_EQ(chdir(m_drive.Path(rest).c_str()), 0); }
  std::string Host(const std::string& rest) const { return m_drive.Host(rest); }
  char L() const { return m_drive.Letter(); }

  TempDrive m_drive;
  std::string m_start;
};

TEST_F(WorkingDirectoryTest, GetCWDGivesTheFolderAsAPathValue) {
  Enter("Samples");
  FString cwd;
  ASSERT_TRUE(FString::GetCWD(cwd));
  EXPECT_EQ(Internal(cwd), Slashed(L(), "Samples/"));
  EXPECT_FALSE(cwd.isFile());

  Enter("");
  ASSERT_TRUE(FString::GetCWD(cwd));
  EXPECT_EQ(Internal(cwd), Slashed(L(), ""));
  EXPECT_EQ(cwd.GetDirCount(), 0);
  EXPECT_FALSE(cwd.isFile());
}

TEST_F(WorkingDirectoryTest, TheDirectoryTextEndsWithOneMoreBackslash) {
  Enter("Samples");
  char* text = GetCurrentDirText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), Host("Samples\\"));
  std::free(text);
  Enter("");
  text = GetCurrentDirText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), Host("\\"));  // the root's own "\" and the appended one
  std::free(text);
}

#ifndef _WIN32  // POSIX only: Windows' current folder holds 260 characters at most
TEST_F(WorkingDirectoryTest, ALongCurrentDirectoryIsReadWhole) {
  // Well past the first 512-byte buffer, and past a second one.
  std::string rest;
  std::string host;
  while (host.size() < 1100) {
    rest += (rest.empty() ? "" : "/") + std::string(60, 'd');
    host += std::string(60, 'd') + "\\";
  }
  m_drive.MakeFolder(rest);
  Enter(rest);
  char* text = GetCurrentDirText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), Host(host));
  std::free(text);
}
#endif  // _WIN32

TEST_F(WorkingDirectoryTest, SetCWDChangesToTheFolderOfThePath) {
  struct Case {
    std::string text;
    bool changes;
    std::string folder;  // below the drive's folder
  };
  const std::string letter(1, L());
  const Case cases[] = {
      {Host("Samples\\Kits\\kick.wav"), true, "Samples/Kits"},
      {Host("Samples\\"), true, "Samples"},
      {Host(""), true, ""},
      {Slashed(L(), "Work/"), true, "Work"},
      {Host("Missing\\"), false, ""},
      {"/DRUX_" + letter + "/A/VOLUME/", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Enter("Work");
    const bool changed = FString::SetCWD(FString(c.text.c_str()));
    EXPECT_EQ(changed, c.changes);
    EXPECT_EQ(RealCwd(), m_drive.Path(c.changes ? c.folder : "Work"));
  }
}

TEST_F(WorkingDirectoryTest, ChangeCurrentDirDropsATrailingBackslash) {
  Enter("Work");
  EXPECT_TRUE(ChangeCurrentDir(Host("Samples\\Kits\\").c_str()));
  EXPECT_EQ(RealCwd(), m_drive.Path("Samples/Kits"));
  EXPECT_TRUE(ChangeCurrentDir(Host("").c_str()));
  EXPECT_EQ(RealCwd(), m_drive.Path());
  EXPECT_FALSE(ChangeCurrentDir(nullptr));
}

#ifndef _WIN32  // POSIX only: Windows takes no folder text past 260 characters
TEST_F(WorkingDirectoryTest, ChangeCurrentDirRefusesLongTexts) {
  // The same folder, named through ".." pairs: accepted below 1024 characters only.
  std::string text = Host("Samples\\");
  while (text.size() + 11 < 1023) text += "..\\Samples\\";
  text.resize(text.size() - 1);
  ASSERT_LT(text.size(), 1024u);
  Enter("Work");
  EXPECT_TRUE(ChangeCurrentDir(text.c_str()));
  EXPECT_EQ(RealCwd(), m_drive.Path("Samples"));
  while (text.size() < 1024) text += "\\..\\Samples";
  Enter("Work");
  EXPECT_FALSE(ChangeCurrentDir(text.c_str()));
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}
#endif  // _WIN32

TEST_F(WorkingDirectoryTest, PushAndPopReturnThroughTheSavedDirectories) {
  Enter("Work");
  ASSERT_TRUE(FString::PushCWD(FString(Host("Samples\\").c_str())));
  EXPECT_EQ(RealCwd(), m_drive.Path("Samples"));
  EXPECT_STREQ(FSystemTestAccess::Saved(FSystemTestAccess::Global(), 0),
               Slashed(L(), "Work/").c_str());
  ASSERT_TRUE(FString::PushCWD(FString(Host("Samples\\Kits\\").c_str())));
  EXPECT_EQ(RealCwd(), m_drive.Path("Samples/Kits"));
  ASSERT_TRUE(FString::PopCWD());
  EXPECT_EQ(RealCwd(), m_drive.Path("Samples"));
  ASSERT_TRUE(FString::PopCWD());
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
  EXPECT_FALSE(FString::PopCWD());
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}

TEST_F(WorkingDirectoryTest, TheStackHoldsSixteenDirectories) {
  Enter("");
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(FString::PushCWD(FString(Host(i % 2 ? "Work\\" : "Samples\\").c_str())));
  }
  const std::string before = RealCwd();
  EXPECT_FALSE(FString::PushCWD(FString(Host("Samples\\Kits\\").c_str())));
  EXPECT_EQ(RealCwd(), before);
  EXPECT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 16);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(FString::PopCWD());
  EXPECT_EQ(RealCwd(), m_drive.Path());
}

TEST_F(WorkingDirectoryTest, AFailedChangeAfterAPushKeepsTheSavedDirectory) {
  Enter("Work");
  EXPECT_FALSE(FString::PushCWD(FString(Host("Missing\\").c_str())));
  EXPECT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 1);
  Enter("Samples");
  EXPECT_TRUE(FString::PopCWD());
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}

TEST_F(WorkingDirectoryTest, APopWhoseDirectoryIsGoneFailsAndDropsTheEntry) {
  m_drive.MakeFolder("Gone");
  Enter("Gone");
  ASSERT_TRUE(FString::PushCWD(FString(Host("Work\\").c_str())));
  ASSERT_EQ(rmdir(m_drive.Path("Gone").c_str()), 0);
  EXPECT_FALSE(FString::PopCWD());
  EXPECT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 0);
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}

TEST_F(WorkingDirectoryTest, TearingDownARegistryReturnsToTheFirstSavedDirectory) {
  auto registry = FSystemTestAccess::MakeRegistry();
  Enter("Work");
  ASSERT_TRUE(FSystemTestAccess::Push(*registry));
  Enter("Samples");
  ASSERT_TRUE(FSystemTestAccess::Push(*registry));
  Enter("Samples/Kits");
  registry.reset();
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}

// Unloading the library pops every saved directory through the host layer, after the objects
// made later than the registry are destroyed: none of them may be used then. A drive whose
// folder's name lives on the heap makes a use of a released copy show (to the sanitizers and
// the memory check).
TEST(WorkingDirectoryUnload, UnloadingWithSavedDirectoriesUsesNothingReleased) {
  TempDrive drive;
  EXPECT_EXIT(
      {
        FString here;
        if (chdir(drive.Folder().c_str()) != 0 || !FString::GetCWD(here) ||
            !FString::PushCWD(here) || !FString::PushCWD(here)) {
          std::_Exit(2);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

#ifndef _WIN32  // POSIX only: faults through the POSIX system-call table
TEST_F(WorkingDirectoryTest, WithoutACurrentDirectoryNothingChanges) {
  Enter("Work");
  {
    auto fault = KelvoTest::SyscallPatch<&Sys::Table::getcwd>::Fail(1, ENOENT, 1000);
    FString cwd("/C/Old/");
    EXPECT_FALSE(FString::GetCWD(cwd));
    EXPECT_FALSE(FString::PushCWD(FString(Host("Samples\\").c_str())));
    EXPECT_EQ(FSystemTestAccess::Depth(FSystemTestAccess::Global()), 0);
    FString relative("Kits/x.wav");
    EXPECT_FALSE(relative.MakeAbsolute());
    EXPECT_EQ(Internal(relative), "Kits/x.wav");
    EXPECT_TRUE(fault.Fired());
  }
  EXPECT_EQ(RealCwd(), m_drive.Path("Work"));
}
#endif  // _WIN32

TEST_F(WorkingDirectoryTest, MakeAbsoluteCompletesRelativePaths) {
  struct Case {
    const char* cwd;  // below the drive's folder
    const char* text;
    bool answer;
    std::string result;
  };
  const Case cases[] = {
      {"Samples", "Kits/x.wav", true, Slashed(L(), "Samples/Kits/x.wav")},
      {"Work", "../Samples/kick.wav", true, Slashed(L(), "Samples/kick.wav")},
      {"", "../Samples/kick.wav", false, Slashed(L(), "../Samples/kick.wav")},
      {"Samples/Kits", "x.wav", true, Slashed(L(), "Samples/Kits/x.wav")},
      {"Samples", "Sub/", true, Slashed(L(), "Samples/Sub/")},
      {"Work", "/C/Samples/x.wav", true, "/C/Samples/x.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cwd) + " + " + c.text);
    Enter(c.cwd);
    FString path(c.text);
    EXPECT_EQ(path.MakeAbsolute(), c.answer);
    EXPECT_EQ(Internal(path), c.result);
  }
}

}  // namespace
}  // namespace Kelvo
