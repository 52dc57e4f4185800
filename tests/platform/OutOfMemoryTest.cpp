// Running out of memory: the Nth allocation through operator new fails, for N = 1, 2, ... until
// a run no longer reaches the fault. No call throws, a call that failed left the drive table as
// it was, and the Host API tells "out of memory".
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/DriveLetters.h"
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

// What the drive table and the notice queue hold: the drive mask and every slot's generation.
std::string TableState() {
  std::string state = std::to_string(OS::GetLogicalDrives());
  for (int drive = 0; drive < kDriveCount; ++drive) {
    state += " " + std::to_string(OS::DriveTableDiscSlots()->Generation(drive));
  }
  return state;
}

struct SweepResult {
  int failedRuns = 0;  // runs that met the fault
  bool succeeded = false;
};

// Runs `call` with the Nth allocation failing, N = 0, 1, ... until a run no longer meets the
// fault; `undo` takes back what a successful run did. Every run that met the fault must fail
// (answer false) without throwing and leave the table as it was.
SweepResult Sweep(const std::function<bool()>& call, const std::function<void()>& undo,
                  bool hostCall) {
  SweepResult result;
  for (long n = 0; n < 100000; ++n) {
    const std::string before = TableState();
    g_allocationsLeft = n;
    bool answer = false;
    bool threw = false;
    try {
      answer = call();
    } catch (...) {
      threw = true;
    }
    const bool met = g_allocationsLeft < 0;
    g_allocationsLeft = -1;
    EXPECT_FALSE(threw) << "allocation " << n;
    if (!met) {
      EXPECT_TRUE(answer) << "allocation " << n;
      if (hostCall) {
        EXPECT_STREQ(Host::LastError(), "");
      }
      result.succeeded = true;
      undo();
      return result;
    }
    ++result.failedRuns;
    EXPECT_FALSE(answer) << "allocation " << n;
    EXPECT_EQ(TableState(), before) << "allocation " << n;
    if (hostCall) {
      EXPECT_STREQ(Host::LastError(), "out of memory") << "allocation " << n;
    }
  }
  ADD_FAILURE() << "the sweep did not end";
  return result;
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
    const SweepResult result = Sweep(c.call, c.undo, true);
    EXPECT_EQ(result.failedRuns > 0, c.allocates);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(OS::GetLogicalDrives() & (1u << (letter - 'A')));
  }
}

TEST(OutOfMemoryTest, HostServicesAndScansFailWithoutThrowing) {
  TempDrive files;
  files.WriteFile("Kits/Drums/kick.wav", "RIFF");
  files.WriteFile("Kits/hat.wav", "RIFF");
  files.WriteFile("b.aif", "FORM");
  const KelvoTest::DiscImageFile disc(KelvoDisc::BuildIsoImage("LABEL"));
  const char cd = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(cd));
  ASSERT_TRUE(Host::InsertDisc(cd, disc.Path().c_str()));
  Host::DispatchDeviceChanges();
  const std::string root = std::string(1, cd) + ":\\";
  const std::string pattern = files.Host("Kits\\*");
  const std::string kick = files.Host("Kits\\Drums\\kick.wav");
  const FString tree(files.Host().c_str());
  struct Case {
    const char* what;
    std::function<bool()> call;
  };
  const Case cases[] = {
      {"listing",
       [&] {
         FStat record;
         const long handle = OS::FindFirst64(pattern.c_str(), &record);
         return handle != -1 && OS::FindClose(handle) == 0;
       }},
      {"status",
       [&] {
         OS::Stat64 status;
         return OS::Stat(kick.c_str(), &status) == 0;
       }},
      {"open",
       [&] {
         FILE* stream = OS::FOpen(kick.c_str(), "rb");
         return stream != nullptr && std::fclose(stream) == 0;
       }},
      {"disc label",
       [&] {
         char label[64];
         return OS::GetVolumeInformationA(root.c_str(), label, sizeof label);
       }},
      {"whole-tree scan",
       [&] {
         FScan scan(tree, nullptr, 7, "*");
         int seen = 0;
         while (scan.Next() != nullptr) ++seen;
         return seen == 5;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SweepResult result = Sweep(
        c.call, [] {}, false);
    EXPECT_GT(result.failedRuns, 0);
    EXPECT_TRUE(result.succeeded);
  }
  EXPECT_TRUE(Host::Unmount(cd));
  Host::DispatchDeviceChanges();
}

}  // namespace
}  // namespace Kelvo
