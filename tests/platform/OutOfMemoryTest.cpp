// Running out of memory: the Nth allocation through operator new fails, for N = 1, 2, ... until
// a run no longer reaches the fault, for every host service and every public call that
// allocates. No call throws, a call that failed left what it was given as it was, and the Host
// API tells "out of memory".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "clipboard/TreeSnapshot.h"
#include "discbuilder/DiscBuilder.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/DriveLetters.h"
#include "support/FakeCD.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"

namespace {

// Allocations left before the one that fails; below 0 none fails. This program's own operator
// new counts it down, so the library's standard containers meet the failure where they are.
long g_allocationsLeft = -1;

void* Allocate(size_t size) {
  if (g_allocationsLeft >= 0 && g_allocationsLeft-- == 0) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateOrNull(size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace Kelvo {
namespace {

using KelvoTest::FreeLetter;
using KelvoTest::TempDrive;
using KelvoTest::TreeSnapshot;

// One call swept: `setUp` lays out a fresh fixture before every run, `call` answers whether it
// succeeded, and `state` describes what a failed run must leave as it was.
struct Steps {
  std::function<void()> setUp = [] {};
  std::function<bool()> call;
  std::function<std::string()> state = [] { return std::string(); };
  // What of the work is missing (empty: none), for a call that may get by without the memory
  // it asked for (read-ahead is advice only); without it a run that met the fault must fail.
  std::function<std::string()> missing;
  // False for a call whose success does not say every part was done (a paste goes on past a
  // failed item): a run that met the fault then keeps the state, whatever it answers.
  bool answerCoversAll = true;
  std::function<void()> done = [] {};  // after the successful run: takes back its work
};

// Runs the steps with the Nth allocation failing, N = 0, 1, ... until a run no longer meets the
// fault, which must then succeed. No run throws; one that met the fault and failed left the
// state as it was, and one that succeeded all the same did the whole work. Answers how many
// runs met the fault.
int Sweep(const Steps& steps, bool hostCall = false) {
  const bool failedBefore = ::testing::Test::HasFailure();
  for (long n = 0; n < 100000; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    steps.setUp();
    const std::string before = steps.state();
    g_allocationsLeft = n;
    bool answer = false;
    bool threw = false;
    try {
      answer = steps.call();
    } catch (...) {
      threw = true;
    }
    const bool met = g_allocationsLeft < 0;
    g_allocationsLeft = -1;
    EXPECT_FALSE(threw);
    if (!met) {
      EXPECT_TRUE(answer);
      if (steps.missing) {
        EXPECT_EQ(steps.missing(), "");
      }
      if (hostCall) {
        EXPECT_STREQ(Host::LastError(), "");
      }
      steps.done();
      return int(n);
    }
    if (answer && steps.missing) {
      EXPECT_EQ(steps.missing(), "") << "a success that did not do the work";
    } else if (answer && !steps.answerCoversAll) {
      EXPECT_EQ(steps.state(), before);
    } else {
      EXPECT_FALSE(answer);
      EXPECT_EQ(steps.state(), before);
      if (hostCall) {
        EXPECT_STREQ(Host::LastError(), "out of memory");
      }
    }
    // The first run that breaks the rules says enough; more would only repeat it.
    if (!failedBefore && ::testing::Test::HasFailure()) return int(n);
  }
  ADD_FAILURE() << "the sweep did not end";
  return 0;
}

// What the drive table and the notice queue hold: the drive mask and every slot's generation.
std::string TableState() {
  std::string state = std::to_string(OS::GetLogicalDrives());
  for (int drive = 0; drive < kDriveCount; ++drive) {
    state += " " + std::to_string(OS::DriveTableDiscSlots()->Generation(drive));
  }
  return state;
}

TEST(OutOfMemoryTest, HostCallsFailWholeAndSayWhy) {
  TempDrive files;
  const KelvoTest::DiscImageFile plain(KelvoDisc::BuildIsoImage("DATA"));
  const KelvoTest::DiscImageFile cue(KelvoDisc::BuildIsoImage("DATA"), KelvoTest::DiscForm::CueRaw);
  const char letter = FreeLetter();
  ASSERT_NE(letter, '\0');
  const std::string folder = files.Folder();
  const auto unmount = [letter] {
    EXPECT_TRUE(Host::Unmount(letter));
    Host::DispatchDeviceChanges();
  };
  struct Case {
    const char* what;
    std::function<void()> before;
    std::function<bool()> call;
    std::function<void()> undo;
    bool allocates;  // false: the call needs no memory, so no run meets the fault
  };
  const Case cases[] = {
      {"mount a folder", [] {}, [&] { return Host::MountFolder(letter, folder.c_str()); }, unmount,
       true},
      {"add a CD-ROM drive", [] {}, [&] { return Host::AddCDDrive(letter); }, unmount, false},
      {"insert a plain image", [&] { Host::AddCDDrive(letter); },
       [&] { return Host::InsertDisc(letter, plain.Path().c_str()); }, unmount, true},
      {"insert a cue sheet", [&] { Host::AddCDDrive(letter); },
       [&] { return Host::InsertDisc(letter, cue.Path().c_str()); }, unmount, true},
      {"unmount", [&] { Host::MountFolder(letter, folder.c_str()); },
       [&] { return Host::Unmount(letter); }, [] { Host::DispatchDeviceChanges(); }, false},
      {"eject",
       [&] {
         Host::AddCDDrive(letter);
         Host::InsertDisc(letter, plain.Path().c_str());
       },
       [&] { return Host::EjectDisc(letter); }, unmount, false},
      // A dispatch that finds no memory keeps the notice for the next one.
      {"dispatch", [] { Host::PostDeviceChange(OS::kDbtDeviceArrival, 7, 0); },
       [] { return Host::DispatchDeviceChanges() == 1; }, [] {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host::DispatchDeviceChanges();
    c.before();
    Steps steps;
    steps.call = c.call;
    steps.state = TableState;
    steps.done = c.undo;
    EXPECT_EQ(Sweep(steps, true) > 0, c.allocates);
    EXPECT_FALSE(OS::GetLogicalDrives() & (1u << (letter - 'A')));
  }
}

// Every entry below `folder` with its contents and permission bits, never following links.
std::string TreeState(const std::string& folder) {
  namespace fs = std::filesystem;
  std::string state;
  for (const auto& entry : KelvoTest::Snapshot(folder)) {
    std::error_code error;
    const auto bits = fs::symlink_status(folder + "/" + entry.first, error).permissions();
    state += entry.first + " " + std::to_string(unsigned(bits)) + " " + entry.second + "\n";
  }
  return state;
}

// The host services one by one. Those that change entries leave the tree as it was when they
// fail; the others must at least fail without throwing.
TEST(OutOfMemoryTest, EveryHostServiceFailsWithoutThrowingAndChangesNothing) {
  TempDrive files;
  const KelvoTest::DiscImageFile disc(KelvoDisc::BuildIsoImage("LABEL"));
  const char cd = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(cd));
  ASSERT_TRUE(Host::InsertDisc(cd, disc.Path().c_str()));
  Host::DispatchDeviceChanges();
  const std::string cdRoot = std::string(1, cd) + ":\\";
  const std::string root = files.Host();
  // Every text made before the sweep, so that only the services meet the fault.
  const std::string aWav = files.Host("work\\a.wav");
  const std::string newWav = files.Host("work\\new.wav");
  const std::string pattern = files.Host("work\\*");
  const std::string sub = files.Host("work\\sub");
  const std::string newFolder = files.Host("work\\new");
  const std::string empty = files.Host("work\\empty");
  const std::string copied = files.Host("work\\sub\\c.wav");
  const std::string moved = files.Host("work\\sub\\a.wav");
  const std::string workFolder = files.Host("work");
  const std::string bAif = files.Host("work\\sub\\b.aif");
  const std::string pending = files.Host("work\\p.wav");
  const std::string work = files.Path("work");
  const auto layOut = [&] {
    std::filesystem::remove_all(work);
    files.WriteFile("work/a.wav", "RIFF");
    files.WriteFile("work/sub/b.aif", "FORM");
    files.MakeFolder("work/empty");
  };
  const auto tree = [&] { return TreeState(work); };
  const std::filesystem::path startDir = std::filesystem::current_path();
  void* const instance = OS::GetModuleHandleA(nullptr);
  OS::WindowClassEx windowClass{};
  windowClass.size = sizeof windowClass;
  windowClass.procedure = &OS::DefWindowProcA;
  windowClass.instance = instance;
  windowClass.className = "KelvoOutOfMemoryClass";

  struct Case {
    const char* what;
    std::function<bool()> call;
    bool allocates;  // false: the service needs no memory, so no run meets the fault
  };
  const Case cases[] = {
      {"FOpen to read",
       [&] {
         FILE* stream = OS::FOpen(aWav.c_str(), "rb");
         return stream != nullptr && std::fclose(stream) == 0;
       },
       true},
      {"FOpen to write",
       [&] {
         FILE* stream = OS::FOpen(newWav.c_str(), "wb");
         return stream != nullptr && std::fclose(stream) == 0;
       },
       true},
      {"Stat",
       [&] {
         OS::Stat64 status;
         return OS::Stat(aWav.c_str(), &status) == 0;
       },
       true},
      {"Access", [&] { return OS::Access(aWav.c_str(), 2) == 0; }, true},
      {"LocalTime64",
       [] {
         struct tm fields;
         return OS::LocalTime64(86400, &fields);
       },
       false},
      {"FindFirst64, FindNext64, FindClose",
       [&] {
         FStat record;
         const long handle = OS::FindFirst64(pattern.c_str(), &record);
         if (handle == -1) return false;
         int seen = 1;
         while (OS::FindNext64(handle, &record) == 0) ++seen;
         return OS::FindClose(handle) == 0 && seen == 5;
       },
       true},
      {"GetLogicalDrives", [] { return OS::GetLogicalDrives() != 0; }, false},
      {"GetDriveTypeA", [&] { return OS::GetDriveTypeA(root.c_str()) == DRIVE_FIXED; }, false},
      {"GetVolumeInformationA of a disc",
       [&] {
         char label[64];
         return OS::GetVolumeInformationA(cdRoot.c_str(), label, sizeof label);
       },
       true},
      {"GetDiskFreeSpaceExA",
       [&] {
         uint64_t free = 0;
         return OS::GetDiskFreeSpaceExA(root.c_str(), &free);
       },
       true},
      // The working directory goes back after every run, by the test's own means.
      {"ChDir and GetCwd",
       [&] {
         char cwd[OS::kMaxHostPath];
         const bool moved = OS::ChDir(sub.c_str()) == 0 && OS::GetCwd(cwd, sizeof cwd) != nullptr;
         std::filesystem::current_path(startDir);
         return moved;
       },
       true},
      {"LoadLibraryA, GetProcAddress, FreeLibrary",
       [] {
         void* module = OS::LoadLibraryA(OS::CDModuleName());
         if (module == nullptr) return false;
         const bool found = OS::GetProcAddress(module, "CreateCDInstance") != nullptr;
         return OS::FreeLibrary(module) && found;
       },
       true},
      {"a window class and its window",
       [&] {
         const uint16_t atom = OS::RegisterClassExA(&windowClass);
         if (atom == 0) return false;
         const OS::WindowHandle window = OS::CreateWindowExA(atom, instance);
         const bool made = window != nullptr && OS::DefWindowProcA(window, 0, 0, 0) == 0 &&
                           OS::DestroyWindow(window);
         return OS::UnregisterClassA(atom, instance) && made;
       },
       true},
      {"CreateDirectoryA", [&] { return OS::CreateDirectoryA(newFolder.c_str()); }, true},
      {"RemoveDirectoryA", [&] { return OS::RemoveDirectoryA(empty.c_str()); }, true},
      {"DeleteFileA", [&] { return OS::DeleteFileA(aWav.c_str()); }, true},
      {"CopyFileA", [&] { return OS::CopyFileA(aWav.c_str(), copied.c_str(), true); }, true},
      {"MoveFileA", [&] { return OS::MoveFileA(aWav.c_str(), moved.c_str()); }, true},
      {"GetFileAttributesA",
       [&] { return OS::GetFileAttributesA(aWav.c_str()) != OS::kInvalidFileAttributes; }, true},
      {"SetFileAttributesA", [&] { return OS::SetFileAttributesA(aWav.c_str(), kAttribReadOnly); },
       true},
      {"IsSameOrInside", [&] { return OS::IsSameOrInside(workFolder.c_str(), bAif.c_str()); },
       true},
      {"a pending file",
       [&] {
         std::unique_ptr<OS::PendingFile> file = OS::PendingFile::Begin(pending.c_str(), true);
         return file != nullptr && file->Write("RIFF", 4) && file->Commit();
       },
       true},
      {"DriveTableDiscSlots and SystemCallTable",
       [] { return OS::DriveTableDiscSlots() != nullptr && OS::SystemCallTable() != nullptr; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Steps steps;
    steps.setUp = layOut;
    steps.call = c.call;
    steps.state = [&] { return tree() + std::filesystem::current_path().string(); };
    EXPECT_EQ(Sweep(steps) > 0, c.allocates);
  }
  std::filesystem::remove_all(work);
  EXPECT_TRUE(Host::Unmount(cd));
  Host::DispatchDeviceChanges();
}

// The entries below `folder` that differ from `expected`: those not whole or unknown to it (a
// writer's temporary, say), and with `missingToo` those it has that the folder lacks.
std::string Unlike(const std::string& folder, const TreeSnapshot& expected, bool missingToo) {
  std::string text;
  const TreeSnapshot made = KelvoTest::Snapshot(folder);
  for (const auto& entry : made) {
    const auto want = expected.find(entry.first);
    if (want == expected.end() || want->second != entry.second) text += entry.first + "\n";
  }
  for (const auto& entry : expected) {
    if (missingToo && made.count(entry.first) == 0) text += entry.first + " (missing)\n";
  }
  return text;
}

// The public calls that allocate on their way to the host services.
TEST(OutOfMemoryTest, PublicCallsFailWithoutThrowingAndLeaveNothingHalfDone) {
  TempDrive files;
  files.WriteFile("src/kick.wav", std::string(3000, 'k'));
  files.WriteFile("src/Kits/hat.wav", "RIFF");
  files.WriteFile("src/Kits/Deep/snare.aif", "FORM");
  // A name longer than a short text holds in place, so that a text made of it needs memory.
  files.WriteFile("src/Percussion Kits Folder/conga.wav", "RIFF");
  files.WriteFile("b.aif", "FORM");
  const TreeSnapshot source = KelvoTest::Snapshot(files.Path("src"));

  const std::vector<uint8_t> kick = KelvoTest::PatternBytes(9000, 1);
  const std::vector<uint8_t> kit = KelvoTest::PatternBytes(300, 2);
  KelvoDisc::Disc sampler;
  sampler.partitions.emplace_back();
  sampler.partitions.back().volumes.push_back(KelvoDisc::Volume(
      "DRUMS", {KelvoDisc::File("KICK", 'S', kick), KelvoDisc::File("KIT", 'P', kit)}));
  const KelvoTest::ImageDrive drive(sampler);
  const TreeSnapshot disc = {
      {"A/", ""},
      {"A/DRUMS/", ""},
      {"A/DRUMS/KICK.S", std::string(kick.begin(), kick.end())},
      {"A/DRUMS/KIT.P", std::string(kit.begin(), kit.end())},
  };
  const std::string out = files.Path("out");
  const auto clearOut = [&] {
    std::filesystem::remove_all(out);
    files.MakeFolder("out");
  };

  // Every text made before the sweep, so that only the library meets the fault.
  const std::string chain = files.Host("out\\x\\y\\z\\");
  const std::string from = files.Host("src\\");
  const std::string into = files.Host("out\\");
  const std::string top = files.Host();
  const std::string discRoot = drive.Path();
  struct Case {
    const char* what;
    Steps steps;
  };
  Case cases[6];
  // Nothing may be half-written; a failed chain may have made some of the parents, never the
  // folder itself.
  cases[0] = {"Create(true) of a folder chain", {}};
  cases[0].steps.setUp = [&] { std::filesystem::remove_all(out); };
  cases[0].steps.call = [&] { return FString(chain.c_str()).Create(true); };
  cases[0].steps.state = [&] { return std::to_string(files.Exists("out/x/y/z")); };
  cases[1] = {"Copy2 of a folder", {}};
  cases[1].steps.setUp = clearOut;
  cases[1].steps.call = [&] { return FString(from.c_str()).Copy2(FString(into.c_str()), nullptr); };
  cases[1].steps.state = [&] { return Unlike(out, source, false); };
  cases[1].steps.missing = [&] { return Unlike(out, source, true); };
  cases[2] = {"Paste off a sampler disc", {}};
  FString selection(discRoot.c_str());
  cases[2].steps.setUp = [&] {
    clearOut();
    ASSERT_TRUE(selection.Copy(7, "*", nullptr, 0));
  };
  cases[2].steps.call = [&] { return selection.Paste(FString(into.c_str()), nullptr, 0); };
  cases[2].steps.state = [&] { return Unlike(out, disc, false); };
  cases[2].steps.answerCoversAll = false;
  cases[2].steps.done = [&] { EXPECT_EQ(Unlike(out, disc, true), ""); };
  // Off a drive, which takes no advice, the paste reads the disc ahead into a store of its
  // own: memory it cannot have there leaves those blocks to be read as they are asked for.
  cases[5] = cases[2];
  cases[5].what = "Paste off a sampler disc in a drive";
  const KelvoDisc::Image image = KelvoDisc::Build(sampler);
  KelvoTest::FakeCD fake;
  fake.takesAdvice = false;
  fake.sectors = [&](int64_t sector, uint8_t* bytes) {
    if (uint64_t(sector) < image.SectorCount()) {
      std::memcpy(bytes, image.bytes.data() + sector * 2048, 2048);
    }
  };
  cases[5].steps.call = [&] {
    const KelvoTest::ScopedCD swap(&fake);
    return selection.Paste(FString(into.c_str()), nullptr, 0);
  };
  cases[4] = {"Paste of a host folder's tree", {}};
  FString hostSelection(from.c_str());
  cases[4].steps.setUp = [&] {
    clearOut();
    ASSERT_TRUE(hostSelection.Copy(7, "*", nullptr, 0));
  };
  cases[4].steps.call = [&] { return hostSelection.Paste(FString(into.c_str()), nullptr, 0); };
  cases[4].steps.state = [&] { return Unlike(out, source, false); };
  cases[4].steps.answerCoversAll = false;
  cases[4].steps.done = [&] { EXPECT_EQ(Unlike(out, source, true), ""); };
  cases[3] = {"a whole-tree scan", {}};
  cases[3].steps.setUp = clearOut;
  cases[3].steps.call = [&] {
    const FString tree(top.c_str());
    FScan scan(tree, nullptr, 7, "*");
    int seen = 0;
    while (scan.Next() != nullptr) ++seen;
    return seen == 10;  // src/ with its seven entries, b.aif and out/
  };
  // The whole walk was seen whenever the scan says so.
  cases[3].steps.missing = [] { return std::string(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(Sweep(c.steps), 0);
  }
}

}  // namespace
}  // namespace Kelvo
