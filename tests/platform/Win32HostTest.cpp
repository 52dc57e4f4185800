// The Windows host layer against the real services (under Wine in CI): file changes on a
// drive letter of the system, listings, the listener's window, the virtual image drives and the
// CD access module that the version table names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cdaccess/CDInterface.h"
#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "platform/win32/Win32.h"
#include "support/DiscImages.h"
#include "support/TempFolder.h"

namespace {

using Kelvo::OS::CopyFileA;
using Kelvo::OS::DeleteFileA;
using Kelvo::OS::GetFileAttributesA;
using Kelvo::OS::MoveFileA;
using Kelvo::OS::SetFileAttributesA;

// A fresh folder for one test: on the scratch drive the run gives the tests (a letter linked in
// the Wine prefix's dosdevices), else in the temporary folder.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* letter = std::getenv("KELVO_TEST_DRIVE");
    if (letter != nullptr && letter[0] != '\0') {
      const std::string root = std::string(1, letter[0]) + ":\\";
      for (int n = 0; n < 1000 && m_folder.empty(); ++n) {
        const std::string candidate = root + "kelvo-" + std::to_string(std::rand()) + "\\";
        if (Kelvo::OS::CreateDirectoryA(candidate.c_str())) m_folder = candidate;
      }
    } else {
      m_folder = KelvoTest::MakeTempFolder() + "\\";
    }
  }
  ~ScratchFolder() { KelvoTest::RemoveTree(m_folder); }

  std::string Path(const std::string& name) const { return m_folder + name; }
  void Write(const std::string& name, const std::string& contents) const {
    std::ofstream(Path(name), std::ios::binary) << contents;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const {
    return GetFileAttributesA(Path(name).c_str()) != Kelvo::OS::kInvalidFileAttributes;
  }
  void MakeReadOnly(const std::string& name) const {
    ASSERT_TRUE(SetFileAttributesA(Path(name).c_str(), Kelvo::kAttribReadOnly));
  }

 private:
  std::string m_folder;
};

TEST(Win32Files, ReadOnlyFilesAreNeitherDeletedNorReplacedButMove) {
  ScratchFolder scratch;
  scratch.Write("kept.wav", "old");
  scratch.Write("new.wav", "new");
  scratch.MakeReadOnly("kept.wav");
  EXPECT_NE(GetFileAttributesA(scratch.Path("kept.wav").c_str()) & Kelvo::kAttribReadOnly, 0u);

  errno = 0;
  EXPECT_FALSE(DeleteFileA(scratch.Path("kept.wav").c_str()));
  EXPECT_EQ(errno, EACCES);
  errno = 0;
  EXPECT_FALSE(CopyFileA(scratch.Path("new.wav").c_str(), scratch.Path("kept.wav").c_str(), false));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(Kelvo::OS::FOpen(scratch.Path("kept.wav").c_str(), "w"), nullptr);
  EXPECT_EQ(scratch.Read("kept.wav"), "old");

  EXPECT_TRUE(MoveFileA(scratch.Path("kept.wav").c_str(), scratch.Path("moved.wav").c_str()));
  EXPECT_EQ(scratch.Read("moved.wav"), "old");
  EXPECT_FALSE(scratch.Exists("kept.wav"));
}

// Only files on disk open: the names of devices open none, in any folder. (The console opens
// nothing anyway where there is none.)
TEST(Win32Files, DeviceNamesOpenNoFile) {
  ScratchFolder scratch;
  for (const std::string& name : {std::string("NUL"), scratch.Path("nul"), std::string("CON")}) {
    for (const char* mode : {"rb", "wb"}) {
      SCOPED_TRACE(name + " " + mode);
      errno = 0;
      EXPECT_EQ(Kelvo::OS::FOpen(name.c_str(), mode), nullptr);
      if (name != "CON") {
        EXPECT_EQ(errno, EINVAL);
      }
    }
  }
  scratch.Write("file.wav", "data");
  FILE* file = Kelvo::OS::FOpen(scratch.Path("file.wav").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

TEST(Win32Files, CopyReplacesOrRefusesWholeAndLeavesNothingBeside) {
  ScratchFolder scratch;
  scratch.Write("source.wav", "fresh contents");
  scratch.Write("target.wav", "old");

  errno = 0;
  EXPECT_FALSE(
      CopyFileA(scratch.Path("source.wav").c_str(), scratch.Path("target.wav").c_str(), true));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(scratch.Read("target.wav"), "old");

  EXPECT_TRUE(
      CopyFileA(scratch.Path("source.wav").c_str(), scratch.Path("target.wav").c_str(), false));
  EXPECT_EQ(scratch.Read("target.wav"), "fresh contents");
  EXPECT_TRUE(
      CopyFileA(scratch.Path("source.wav").c_str(), scratch.Path("other.wav").c_str(), true));
  EXPECT_EQ(scratch.Read("other.wav"), "fresh contents");

  // Nothing but the three files: no copy was left half-made beside its target.
  Kelvo::FStat entry;
  const long listing = Kelvo::OS::FindFirst64(scratch.Path("*").c_str(), &entry);
  ASSERT_NE(listing, -1);
  std::vector<std::string> names{entry.name};
  while (Kelvo::OS::FindNext64(listing, &entry) == 0) names.push_back(entry.name);
  Kelvo::OS::FindClose(listing);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "other.wav", "source.wav", "target.wav"}));
}

TEST(Win32Files, MovesNeverReplaceAndFoldersHoldTheirEntries) {
  ScratchFolder scratch;
  scratch.Write("a.wav", "a");
  scratch.Write("b.wav", "b");
  errno = 0;
  EXPECT_FALSE(MoveFileA(scratch.Path("a.wav").c_str(), scratch.Path("b.wav").c_str()));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(scratch.Read("b.wav"), "b");

  ASSERT_TRUE(Kelvo::OS::CreateDirectoryA(scratch.Path("Kits").c_str()));
  errno = 0;
  EXPECT_FALSE(Kelvo::OS::CreateDirectoryA(scratch.Path("Kits").c_str()));
  EXPECT_EQ(errno, EEXIST);
  ASSERT_TRUE(MoveFileA(scratch.Path("a.wav").c_str(), scratch.Path("Kits\\a.wav").c_str()));
  errno = 0;
  EXPECT_FALSE(Kelvo::OS::RemoveDirectoryA(scratch.Path("Kits").c_str()));
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_FALSE(DeleteFileA(scratch.Path("Kits").c_str()));
  EXPECT_TRUE(Kelvo::OS::IsSameOrInside(scratch.Path("Kits").c_str(),
                                        scratch.Path("Kits\\missing\\x.wav").c_str()));
  EXPECT_FALSE(
      Kelvo::OS::IsSameOrInside(scratch.Path("Kits").c_str(), scratch.Path("b.wav").c_str()));
}

TEST(Win32Files, PendingFileTakesTheTargetsPlaceOnlyWhenCommitted) {
  ScratchFolder scratch;
  scratch.Write("take.wav", "old");
  {
    auto pending = Kelvo::OS::PendingFile::Begin(scratch.Path("take.wav").c_str(), false);
    ASSERT_NE(pending, nullptr);
    ASSERT_TRUE(pending->Write("abandoned", 9));
  }
  EXPECT_EQ(scratch.Read("take.wav"), "old");
  auto pending = Kelvo::OS::PendingFile::Begin(scratch.Path("take.wav").c_str(), false);
  ASSERT_NE(pending, nullptr);
  ASSERT_TRUE(pending->Write("whole", 5));
  EXPECT_TRUE(pending->Commit());
  EXPECT_EQ(scratch.Read("take.wav"), "whole");
  errno = 0;
  EXPECT_EQ(Kelvo::OS::PendingFile::Begin(scratch.Path("take.wav").c_str(), true), nullptr);
  EXPECT_EQ(errno, EEXIST);
}

TEST(Win32Listing, DotEntriesFirstThenNamesWithoutRegardToCase) {
  ScratchFolder scratch;
  for (const char* name : {"b.wav", "A.wav", "c.wav"}) scratch.Write(name, "x");
  ASSERT_TRUE(Kelvo::OS::CreateDirectoryA(scratch.Path("Bz").c_str()));
  Kelvo::FStat entry;
  const long listing = Kelvo::OS::FindFirst64(scratch.Path("*.*").c_str(), &entry);
  ASSERT_NE(listing, -1);
  std::vector<std::string> names{entry.name};
  std::vector<bool> folders{entry.IsDir()};
  while (Kelvo::OS::FindNext64(listing, &entry) == 0) {
    names.push_back(entry.name);
    folders.push_back(entry.IsDir());
  }
  EXPECT_EQ(Kelvo::OS::FindClose(listing), 0);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.wav", "b.wav", "Bz", "c.wav"}));
  EXPECT_EQ(folders, (std::vector<bool>{true, true, false, false, true, false}));
  EXPECT_EQ(Kelvo::OS::FindFirst64(scratch.Path("*.wav").c_str(), &entry), -1);
}

// The listener is a real hidden window of the class the library registered, with the class
// record's style; a broadcast the system sends it from elsewhere (here another thread) arrives
// while the loading thread dispatches.
TEST(Win32Listener, TheHiddenWindowTakesBroadcastsSentFromOutside) {
  WNDCLASSEXA record{};
  record.cbSize = sizeof record;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "CDChangeNotifyWnd", &record));
  EXPECT_EQ(record.style & 0xFFFFu, 0x4280u);
  HWND window = FindWindowA("CDChangeNotifyWnd", nullptr);
  if (window == nullptr)
    window = FindWindowExA(HWND_MESSAGE, nullptr, "CDChangeNotifyWnd", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));

  Kelvo::Host::DispatchDeviceChanges();
  Kelvo::OS::DevBroadcastVolume broadcast{};
  broadcast.dbcv_size = sizeof broadcast;
  broadcast.dbcv_devicetype = 2;
  broadcast.dbcv_unitmask = 0;  // no drive: the registry changes nothing
  std::thread sender([&] {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_DEVICECHANGE, 0x8000, reinterpret_cast<LPARAM>(&broadcast),
                        SMTO_NORMAL, 60000, &answer);
  });
  // The send waits until this thread pumps: one dispatch or another delivers it.
  int delivered = 0;
  for (int round = 0; round < 6000 && delivered == 0; ++round) {
    delivered = Kelvo::Host::DispatchDeviceChanges();
    if (delivered == 0) Sleep(10);
  }
  sender.join();
  EXPECT_EQ(delivered, 1);
}

// The library's registry made its listener when it loaded: broadcasts reach it through the
// window's procedure, and only inside the dispatch.
TEST(Win32Listener, NoticesReachTheHiddenWindowOnlyWhenDispatched) {
  Kelvo::Host::DispatchDeviceChanges();
  Kelvo::Host::PostDeviceChange(0x8000, 3, 0);  // a port arriving: delivered, changes nothing
  Kelvo::Host::PostDeviceChange(0x8004, 2, 0);
  EXPECT_EQ(Kelvo::Host::DispatchDeviceChanges(), 2);
  EXPECT_EQ(Kelvo::Host::DispatchDeviceChanges(), 0);
  EXPECT_EQ(Kelvo::Host::NotifyFd(), -1);
}

TEST(Win32Drives, FolderMountsAreRefusedAndSystemLettersStayTheSystems) {
  EXPECT_FALSE(Kelvo::Host::MountFolder('Q', "C:\\"));
  EXPECT_NE(Kelvo::OS::GetLogicalDrives() & (1u << ('C' - 'A')), 0u);
  EXPECT_FALSE(Kelvo::Host::AddCDDrive('C'));
  EXPECT_FALSE(Kelvo::Host::Unmount('C'));
  EXPECT_EQ(Kelvo::OS::GetDriveTypeA("C:\\"), Kelvo::DRIVE_FIXED);
}

char FreeLetter() {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return letter;
  }
  return '\0';
}

TEST(Win32Drives, ImagesGoIntoVirtualDrivesOnFreeLetters) {
  const char letter = FreeLetter();
  ASSERT_NE(letter, '\0');
  const KelvoTest::DiscImageFile image(KelvoDisc::BuildIsoImage("SAMPLES 1"));
  ASSERT_TRUE(Kelvo::Host::AddCDDrive(letter)) << Kelvo::Host::LastError();
  const std::string root = std::string(1, letter) + ":\\";
  EXPECT_EQ(Kelvo::OS::GetDriveTypeA(root.c_str()), Kelvo::DRIVE_CDROM);
  EXPECT_FALSE(Kelvo::OS::GetVolumeInformationA(root.c_str(), nullptr, 0));
  EXPECT_FALSE(Kelvo::Host::InsertDisc(letter, "Z:\\no\\such.img"));

  ASSERT_TRUE(Kelvo::Host::InsertDisc(letter, image.Path().c_str())) << Kelvo::Host::LastError();
  char label[64] = {};
  ASSERT_TRUE(Kelvo::OS::GetVolumeInformationA(root.c_str(), label, sizeof label));
  EXPECT_STREQ(label, "SAMPLES 1");
  uint64_t space = 1;
  EXPECT_TRUE(Kelvo::OS::GetDiskFreeSpaceExA(root.c_str(), &space));
  EXPECT_EQ(space, 0u);
  // A drive of images names no host files.
  EXPECT_EQ(Kelvo::OS::GetFileAttributesA((root + "x").c_str()), Kelvo::OS::kInvalidFileAttributes);

  EXPECT_TRUE(Kelvo::Host::EjectDisc(letter));
  EXPECT_FALSE(Kelvo::Host::EjectDisc(letter));
  EXPECT_TRUE(Kelvo::Host::Unmount(letter));
  EXPECT_EQ(Kelvo::OS::GetLogicalDrives() & (1u << (letter - 'A')), 0u);
  EXPECT_EQ(Kelvo::Host::DispatchDeviceChanges(), 4);  // arrival, insert, eject, removal
}

TEST(Win32Module, TheVersionTableNamesTheModuleBuiltBesideTheLibrary) {
  const char* name = Kelvo::OS::CDModuleName();
  if (name == nullptr) GTEST_SKIP() << "this Windows version has no CD access module";
  void* module = Kelvo::OS::LoadLibraryA(name);
  ASSERT_NE(module, nullptr) << name;
  auto create = reinterpret_cast<Kelvo::CreateCDInstanceFn>(
      Kelvo::OS::GetProcAddress(module, "CreateCDInstance"));
  ASSERT_NE(create, nullptr);
  Kelvo::CDInterface* cd = create();
  ASSERT_NE(cd, nullptr);
  cd->Attach(Kelvo::OS::DriveTableDiscSlots(), Kelvo::OS::SystemCallTable());

  const char letter = FreeLetter();
  ASSERT_NE(letter, '\0');
  const std::vector<uint8_t> bytes = KelvoDisc::BuildIsoImage("MODULE", 40);
  for (const KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    const KelvoTest::DiscImageFile image(bytes, form);
    ASSERT_TRUE(Kelvo::Host::AddCDDrive(letter));
    ASSERT_TRUE(Kelvo::Host::InsertDisc(letter, image.Path().c_str())) << Kelvo::Host::LastError();
    std::vector<uint8_t> sector(2048);
    ASSERT_NE(cd->ReadCDSector(letter, 16, sector.data(), 1), 0);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), bytes.begin() + 16 * 2048));
    // The last bytes of the disc by drive number, and one byte more fails.
    const long tail = long(bytes.size()) - 100;
    std::vector<uint8_t> piece(101);
    ASSERT_NE(cd->ReadCDData(letter - 'A', tail, 100, piece.data(), 0), 0);
    EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + 100, bytes.end() - 100));
    EXPECT_EQ(cd->ReadCDData(letter, tail, 101, piece.data(), 1), 0);
    uint8_t toc[Kelvo::kTocResponseBytes] = {};
    ASSERT_NE(cd->ReadTOC(letter, toc), 0);
    EXPECT_EQ(toc[3], 1);
    EXPECT_EQ(toc[5], 0x14);
    ASSERT_TRUE(Kelvo::Host::Unmount(letter));
  }
  Kelvo::Host::DispatchDeviceChanges();
  delete cd;
  EXPECT_TRUE(Kelvo::OS::FreeLibrary(module));
}

}  // namespace
