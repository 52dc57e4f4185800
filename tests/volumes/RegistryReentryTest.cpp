// Callbacks that change the registry while it raises an event for them: rescans, unmounts,
// discs inserted and dispatched, events raised from inside events, callbacks removed and
// installed. Under the sanitizers these catch records used or freed after their release.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/FSystem.h"
#include "kelvo/Host.h"
#include "kelvo/VInfo.h"
#include "sampler/CDInterfaceLoader.h"
#include "support/DiscImages.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::DrainNotices;
using KelvoTest::Event;
using KelvoTest::RecordOf;
using KelvoTest::Registry;

// What the callbacks of a test do, and what they heard. Plain functions reach it here.
struct Scene {
  char letter = '\0';
  std::string otherDisc;  // an image the callbacks put into the drive
  std::vector<Event> heard;
  std::vector<int> nestedDispatches;
  std::vector<char> calls;
};
Scene* g_scene = nullptr;

class RegistryReentry : public ::testing::Test {
 protected:
  void SetUp() override {
    DrainNotices();
    g_scene = &scene;
  }
  void TearDown() override {
    for (FSystemCallback callback : installed) Registry().RemoveCallback(callback);
    g_scene = nullptr;
  }
  void Install(FSystemCallback callback) {
    ASSERT_TRUE(Registry().InstallCallback(callback));
    installed.push_back(callback);
  }
  void Uninstall(FSystemCallback callback) {
    for (auto it = installed.begin(); it != installed.end(); ++it) {
      if (*it == callback) {
        installed.erase(it);
        break;
      }
    }
    Registry().RemoveCallback(callback);
  }

  Scene scene;
  std::vector<FSystemCallback> installed;
};

std::optional<std::string> Text(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

void Hear(int event, const char* longName, const char* shortName, DriveType type) {
  g_scene->heard.push_back(Event{event, Text(longName), Text(shortName), type});
}

KelvoDisc::Disc SamplerDisc() {
  KelvoDisc::Disc disc = KelvoTest::OneVolumeDisc("KIT", {KelvoDisc::File("KICK", 'S', {1, 2})});
  disc.label = KelvoDisc::Name("DRUMS");
  return disc;
}

bool HaveCDModule() { return CDIL.m_cd != nullptr; }

// The drive is unmounted and the registry rescanned while RemoveMedia raises its event: the
// rescan drops the record that RemoveMedia still has to mark absent.
void UnmountAndRescanOnRemoveMedia(int event, const char* longName, const char* shortName,
                                   DriveType type) {
  Hear(event, longName, shortName, type);
  if (event != kEventRemoveMedia) return;
  EXPECT_TRUE(Host::Unmount(g_scene->letter));
  Registry().RescanDrives();
}

TEST_F(RegistryReentry, RemoveMediaWhoseCallbackUnmountsAndRescans) {
  if (!HaveCDModule()) GTEST_SKIP() << "the CD access module could not be loaded";
  KelvoTest::ImageDrive drive(SamplerDisc());
  scene.letter = drive.Letter();
  ASSERT_TRUE(RecordOf(drive.Letter()) != nullptr && RecordOf(drive.Letter())->IsDrux());
  Install(UnmountAndRescanOnRemoveMedia);
  Install(Hear);  // a second callback after the one that dropped the record
  ASSERT_TRUE(Host::EjectDisc(drive.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(scene.heard.size(), 2u);
  for (const Event& event : scene.heard) {
    EXPECT_EQ(event.code, kEventRemoveMedia);
    EXPECT_EQ(event.longName, std::optional<std::string>("DRUMS"));
    EXPECT_EQ(event.shortName, std::optional<std::string>(drive.DruxName()));
  }
  EXPECT_EQ(RecordOf(drive.Letter()), nullptr);
}

// Another disc goes in while RemoveMedia raises its event, and the callback pumps the notices:
// the nested dispatch is refused, and the new disc is told of by the next one.
void InsertAndDispatchOnRemoveMedia(int event, const char* longName, const char* shortName,
                                    DriveType type) {
  Hear(event, longName, shortName, type);
  if (event != kEventRemoveMedia) return;
  EXPECT_TRUE(Host::InsertDisc(g_scene->letter, g_scene->otherDisc.c_str())) << Host::LastError();
  g_scene->nestedDispatches.push_back(Host::DispatchDeviceChanges());
}

TEST_F(RegistryReentry, RemoveMediaWhoseCallbackInsertsADiscAndDispatches) {
  if (!HaveCDModule()) GTEST_SKIP() << "the CD access module could not be loaded";
  KelvoTest::ImageDrive drive(SamplerDisc());
  scene.letter = drive.Letter();
  KelvoTest::DiscImageFile iso(KelvoDisc::BuildIsoImage("OTHER DISC"));
  scene.otherDisc = iso.Path();
  Install(InsertAndDispatchOnRemoveMedia);
  ASSERT_TRUE(Host::EjectDisc(drive.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  EXPECT_EQ(scene.nestedDispatches, std::vector<int>{0});
  ASSERT_EQ(scene.heard.size(), 1u);
  EXPECT_EQ(scene.heard[0].code, kEventRemoveMedia);
  const VInfo* kept = RecordOf(drive.Letter());
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->IsPresent());

  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);  // the insertion, after the dispatch that refused
  ASSERT_EQ(scene.heard.size(), 2u);
  EXPECT_EQ(scene.heard[1].code, kEventNewMedia);
  EXPECT_EQ(scene.heard[1].longName, std::optional<std::string>("OTHER DISC"));
  const VInfo* replaced = RecordOf(drive.Letter());
  ASSERT_NE(replaced, nullptr);
  EXPECT_FALSE(replaced->IsDrux());
  EXPECT_STREQ(replaced->LongName(), "OTHER DISC");
  Uninstall(InsertAndDispatchOnRemoveMedia);  // the drive's own removal at the end is no cue
}

#ifndef _WIN32  // POSIX only: folder mounts and labels of the library's own drive table
void RescanOnRemoveVolume(int event, const char* longName, const char* shortName, DriveType type) {
  Hear(event, longName, shortName, type);
  if (event == kEventRemoveVolume) Registry().RescanDrives();
}

// The rescan drops the leaving record before RemoveVolume does: it is destroyed once.
TEST_F(RegistryReentry, RemoveVolumeWhoseCallbackRescans) {
  auto drive = std::make_unique<KelvoTest::TempDrive>(DRIVE_FIXED, "LEAVING");
  const char letter = drive->Letter();
  DrainNotices();
  ASSERT_NE(RecordOf(letter), nullptr);
  Install(RescanOnRemoveVolume);
  Install(Hear);
  drive.reset();  // unmounts and dispatches
  ASSERT_EQ(scene.heard.size(), 2u);
  for (const Event& event : scene.heard) {
    EXPECT_EQ(event.code, kEventRemoveVolume);
    EXPECT_EQ(event.longName, std::optional<std::string>("LEAVING"));
    EXPECT_EQ(event.shortName, std::optional<std::string>(std::string(1, letter)));
  }
  EXPECT_EQ(RecordOf(letter), nullptr);
}

// A callback that makes the leaving drive's volume anew keeps what it made.
void NewVolumeOnRemoveVolume(int event, const char* longName, const char* shortName,
                             DriveType type) {
  Hear(event, longName, shortName, type);
  if (event != kEventRemoveVolume) return;
  EXPECT_TRUE(Host::MountFolder(g_scene->letter, g_scene->otherDisc.c_str(), DRIVE_FIXED, "BACK"));
  Registry().NewVolume(g_scene->letter - 'A', DRIVE_ACCESS_DEFAULT);
}

TEST_F(RegistryReentry, RemoveVolumeWhoseCallbackMakesTheVolumeAgain) {
  KelvoTest::TempDrive drive(DRIVE_FIXED, "FIRST");
  DrainNotices();
  scene.letter = drive.Letter();
  scene.otherDisc = drive.Folder();  // the same folder comes back under a new label
  Install(NewVolumeOnRemoveVolume);
  ASSERT_TRUE(Host::Unmount(drive.Letter()));
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(scene.heard.size(), 2u);
  EXPECT_EQ(scene.heard[0].code, kEventRemoveVolume);
  EXPECT_EQ(scene.heard[0].longName, std::optional<std::string>("FIRST"));
  EXPECT_EQ(scene.heard[1].code, kEventNewVolume);  // raised from inside the first event
  EXPECT_EQ(scene.heard[1].longName, std::optional<std::string>("BACK"));
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->LongName(), "BACK");
  Uninstall(NewVolumeOnRemoveVolume);
  ASSERT_TRUE(Host::Unmount(drive.Letter()));
  DrainNotices();  // the arrival notice of the callback's mount, then the removal
}

void UnmountAndRescanOnNewVolume(int event, const char* longName, const char* shortName,
                                 DriveType type) {
  Hear(event, longName, shortName, type);
  if (event != kEventNewVolume) return;
  EXPECT_TRUE(Host::Unmount(g_scene->letter));
  Registry().RescanDrives();
}

// The second callback still hears the names of the record the event was raised for.
TEST_F(RegistryReentry, NewVolumeWhoseFirstCallbackUnmountsAndRescans) {
  Install(UnmountAndRescanOnNewVolume);
  Install(Hear);
  KelvoTest::TempDrive drive(DRIVE_FIXED, "ARRIVING");
  scene.letter = drive.Letter();
  EXPECT_EQ(Host::DispatchDeviceChanges(), 1);
  ASSERT_EQ(scene.heard.size(), 2u);
  for (const Event& event : scene.heard) {
    EXPECT_EQ(event.code, kEventNewVolume);
    EXPECT_EQ(event.longName, std::optional<std::string>("ARRIVING"));
    EXPECT_EQ(event.shortName, std::optional<std::string>(std::string(1, drive.Letter())));
    EXPECT_EQ(event.mediaType, DRIVE_FIXED);
  }
  EXPECT_EQ(RecordOf(drive.Letter()), nullptr);
  Uninstall(UnmountAndRescanOnNewVolume);
}
#endif  // _WIN32

void CallA(int, const char*, const char*, DriveType);
void CallB(int, const char*, const char*, DriveType) { g_scene->calls.push_back('b'); }
void CallC(int, const char*, const char*, DriveType) { g_scene->calls.push_back('c'); }
// Removes itself and installs C: B, installed after A, is still called; C waits for the next
// event.
void CallA(int, const char*, const char*, DriveType) {
  g_scene->calls.push_back('a');
  EXPECT_TRUE(Registry().RemoveCallback(CallA));
  EXPECT_TRUE(Registry().InstallCallback(CallC));
}

TEST_F(RegistryReentry, CallbacksRemovedAndInstalledDuringAnEvent) {
  KelvoTest::TempDrive drive;
  DrainNotices();
  Install(CallA);
  Install(CallB);
  installed.push_back(CallC);  // installed by CallA, removed at the end
  Registry().NewMedia(drive.Letter() - 'A');
  EXPECT_EQ(scene.calls, (std::vector<char>{'a', 'b'}));
  scene.calls.clear();
  Registry().NewMedia(drive.Letter() - 'A');
  EXPECT_EQ(scene.calls, (std::vector<char>{'b', 'c'}));
}

}  // namespace
}  // namespace Kelvo
