// Fuzz target: the registry and its events while the input changes the drive table, rescans,
// pumps notices and swaps callbacks, from inside callbacks too. Every name a callback hears is
// whole, a nested dispatch is refused, and the registry ends with one record per occupied letter.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"
#include "kelvo/FSDrux.h"
#include "kelvo/FScan.h"
#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"

namespace {

using Kelvo::FString;
using Kelvo::FSystem;

constexpr char kLetters[] = {'M', 'N', 'O', 'P', 'Q', 'R'};
constexpr int kMaxDepth = 3;  // callbacks that act, inside callbacks that act
constexpr int kMaxInstalled = 8;

struct Setup {
  std::vector<std::string> folders;
  std::vector<std::string> discs;  // sampler discs, a data disc, bytes of no disc
};

const Setup& TheSetup() {
  static const Setup setup = [] {
    Setup made;
    const std::string& scratch = KelvoFuzz::ScratchFolder();
    for (int i = 0; i < 3; ++i) {
      made.folders.push_back(scratch + "/folder" + std::to_string(i));
      if (mkdir(made.folders.back().c_str(), 0755) != 0) std::abort();
    }
    for (const char* label : {"DRUMS", "PIANOS"}) {
      KelvoDisc::Disc disc;
      disc.partitions.resize(2);
      disc.partitions[0].volumes.push_back(
          KelvoDisc::Volume("KIT", {KelvoDisc::File("KICK", 'S', std::vector<uint8_t>(9000, 7))}));
      disc.partitions[1].volumes.push_back(
          KelvoDisc::Volume("MORE", {KelvoDisc::File("HAT", 'P', std::vector<uint8_t>(100, 1))}));
      disc.label = KelvoDisc::Name(label);
      made.discs.push_back(scratch + "/" + label + ".img");
      KelvoDisc::WritePlainImage(KelvoDisc::Build(disc).bytes, made.discs.back());
    }
    made.discs.push_back(scratch + "/data.img");
    KelvoDisc::WritePlainImage(KelvoDisc::BuildIsoImage("DATA DISC"), made.discs.back());
    made.discs.push_back(scratch + "/junk.img");
    KelvoDisc::WritePlainImage(std::vector<uint8_t>(4096, 0x5a), made.discs.back());
    return made;
  }();
  return setup;
}

FSystem& Registry() { return *FString::GetFileSystem(); }

// The state of one input, reached by the plain-function callbacks.
struct Run {
  FuzzedDataProvider* input = nullptr;
  int depth = 0;
  bool dispatching = false;  // a top-level dispatch is handing out notices
  int installed[3] = {};
};
Run g_run;

void Act();

void Heard(int, int event, const char* longName, const char* shortName, Kelvo::DriveType type) {
  KELVO_FUZZ_CHECK(event >= 1 && event <= 4, "event %d", event);
  KELVO_FUZZ_CHECK(type >= 0 && type <= 6, "media type %d", int(type));
  // Every byte of both names is read: a freed record's names would show here.
  if (longName != nullptr) {
    KELVO_FUZZ_CHECK(std::strlen(longName) < 1024, "a long name of %zu", std::strlen(longName));
  }
  if (shortName != nullptr) {
    const size_t length = std::strlen(shortName);
    KELVO_FUZZ_CHECK(length == 1 || (length == 6 && std::strncmp(shortName, "DRUX_", 5) == 0),
                     "the short name %s", shortName);
  }
  if (g_run.depth >= kMaxDepth || g_run.input->remaining_bytes() == 0) return;
  ++g_run.depth;
  const int actions = g_run.input->ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < actions; ++i) Act();
  --g_run.depth;
}

void CallbackA(int e, const char* l, const char* s, Kelvo::DriveType t) { Heard(0, e, l, s, t); }
void CallbackB(int e, const char* l, const char* s, Kelvo::DriveType t) { Heard(1, e, l, s, t); }
void CallbackC(int e, const char* l, const char* s, Kelvo::DriveType t) { Heard(2, e, l, s, t); }
constexpr Kelvo::FSystemCallback kCallbacks[] = {CallbackA, CallbackB, CallbackC};

char Letter(FuzzedDataProvider& input) { return kLetters[input.ConsumeIntegralInRange(0, 5)]; }

int DriveNumber(FuzzedDataProvider& input) {
  // Mostly the letters the input plays with; now and then any slot, drive C's included.
  return input.ConsumeBool() ? Letter(input) - 'A' : input.ConsumeIntegralInRange(0, 25);
}

// Reads what the registry hands out, as an application would.
void Look(FuzzedDataProvider& input) {
  for (int n = 0; n < Kelvo::kDriveCount; ++n) {
    Kelvo::VInfo* record = Registry().GetVolumeInfo(n);
    if (record == nullptr) continue;
    KELVO_FUZZ_CHECK(record->DriveNumber() == n, "slot %d holds drive %d", n,
                     record->DriveNumber());
    if (record->ShortName() != nullptr) {
      KELVO_FUZZ_CHECK(Registry().FindDrive(record->ShortName()) != nullptr, "%s is not found",
                       record->ShortName());
    }
    if (record->LongName() != nullptr) (void)std::strlen(record->LongName());
    if (record->IsDrux()) {
      KELVO_FUZZ_CHECK(record->GetNumDruxPartitions() >= 1, "a sampler record of no partition");
      (void)record->GetPartition(0)->PassCheck();
    }
  }
  const std::string drux = std::string("/DRUX_") + Letter(input) + "/";
  FString disc(drux.c_str());
  Kelvo::FScan scan(disc, nullptr, 7, "*");
  for (int i = 0; i < 20 && scan.Next() != nullptr; ++i) {
  }
}

void Act() {
  FuzzedDataProvider& input = *g_run.input;
  const Setup& setup = TheSetup();
  switch (input.ConsumeIntegralInRange(0, 15)) {
    case 0: {
      static const Kelvo::DriveType kTypes[] = {Kelvo::DRIVE_REMOVABLE, Kelvo::DRIVE_FIXED,
                                                Kelvo::DRIVE_REMOTE, Kelvo::DRIVE_RAMDISK};
      const char letter = Letter(input);
      const std::string& folder = setup.folders[input.ConsumeIntegralInRange<size_t>(0, 2)];
      const Kelvo::DriveType type = kTypes[input.ConsumeIntegralInRange(0, 3)];
      const std::string label = input.ConsumeRandomLengthString(16);
      Kelvo::Host::MountFolder(letter, folder.c_str(), type, label.c_str());
      break;
    }
    case 1:
      Kelvo::Host::Unmount(Letter(input));
      break;
    case 2:
      Kelvo::Host::AddCDDrive(Letter(input));
      break;
    case 3: {
      const char letter = Letter(input);
      const std::string& disc = setup.discs[input.ConsumeIntegralInRange<size_t>(0, 3)];
      Kelvo::Host::InsertDisc(letter, disc.c_str());
      break;
    }
    case 4:
      Kelvo::Host::EjectDisc(Letter(input));
      break;
    case 5: {
      static const unsigned kEvents[] = {0x8000, 0x8004, 0x8001, 0x0007};
      const unsigned event = kEvents[input.ConsumeIntegralInRange(0, 3)];
      const unsigned type = input.ConsumeBool() ? 2u : input.ConsumeIntegral<uint8_t>();
      Kelvo::Host::PostDeviceChange(event, type, input.ConsumeIntegral<uint32_t>());
      break;
    }
    case 6: {
      const bool nested = g_run.dispatching;
      if (!nested) g_run.dispatching = true;
      const int delivered = Kelvo::Host::DispatchDeviceChanges();
      if (nested) {
        KELVO_FUZZ_CHECK(delivered == 0, "a nested dispatch delivered %d notices", delivered);
      } else {
        g_run.dispatching = false;
      }
      break;
    }
    case 7:
      Registry().RescanDrives();
      break;
    case 8:
      Registry().NewVolume(DriveNumber(input), Kelvo::DRIVE_ACCESS_DEFAULT);
      break;
    case 9:
      Registry().NewMedia(DriveNumber(input));
      break;
    case 10:
      Registry().RemoveVolume(DriveNumber(input));
      break;
    case 11:
      Registry().RemoveMedia(DriveNumber(input));
      break;
    case 12: {
      const int which = input.ConsumeIntegralInRange(0, 2);
      int total = g_run.installed[0] + g_run.installed[1] + g_run.installed[2];
      if (total < kMaxInstalled && Registry().InstallCallback(kCallbacks[which])) {
        ++g_run.installed[which];
      }
      break;
    }
    case 13: {
      const int which = input.ConsumeIntegralInRange(0, 2);
      const bool removed = Registry().RemoveCallback(kCallbacks[which]);
      KELVO_FUZZ_CHECK(removed == (g_run.installed[which] > 0), "callback %d removed: %d", which,
                       removed);
      if (removed) --g_run.installed[which];
      break;
    }
    case 14:
      Look(input);
      break;
    default: {
      const std::string text = std::string(1, Letter(input)) + ":\\x";
      FString host(text.c_str());
      (void)host.GetVolumeInfo();
      break;
    }
  }
}

// Everything the input left is taken away again, with no callback to hear it, and the
// registry must then agree with the drive table.
void Settle() {
  for (int which = 0; which < 3; ++which) {
    while (g_run.installed[which] > 0) {
      KELVO_FUZZ_CHECK(Registry().RemoveCallback(kCallbacks[which]), "a callback went missing");
      --g_run.installed[which];
    }
  }
  for (char letter : kLetters) Kelvo::Host::Unmount(letter);
  Kelvo::Host::DispatchDeviceChanges();
  Registry().RescanDrives();
  const uint32_t present = Kelvo::OS::GetLogicalDrives();
  for (int n = 0; n < Kelvo::kDriveCount; ++n) {
    const Kelvo::VInfo* record = Registry().GetVolumeInfo(n);
    KELVO_FUZZ_CHECK((record != nullptr) == ((present >> n) & 1u), "slot %d after a rescan", n);
    if (record != nullptr) KELVO_FUZZ_CHECK(record->DriveNumber() == n, "slot %d", n);
  }
  for (char letter : kLetters) {
    KELVO_FUZZ_CHECK(Registry().GetVolumeInfo(letter - 'A') == nullptr, "%c: stayed", letter);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheSetup();
  FuzzedDataProvider input(data, size);
  g_run = Run();
  g_run.input = &input;
  for (int steps = 0; input.remaining_bytes() > 0 && steps < 64; ++steps) Act();
  Settle();
  g_run.input = nullptr;
  return 0;
}
