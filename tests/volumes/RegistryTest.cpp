// The registry: its table against the host's drives, rescans, lookups by number, name and
// letter, and the callback list.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "kelvo/FString.h"
#include "kelvo/FSystem.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"
#include "support/TempDrive.h"
#include "volumes/FSystemTestAccess.h"
#include "volumes/VolumeTestSupport.h"

namespace Kelvo {
namespace {

using KelvoTest::DrainNotices;
using KelvoTest::EventLog;
using KelvoTest::RecordOf;
using KelvoTest::Registry;
using KelvoTest::TempDrive;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainNotices(); }
};

// Every occupied letter has a record and every other slot is empty.
void ExpectTableMatchesHost(FSystem& registry) {
  const uint32_t present = OS::GetLogicalDrives();
  for (int n = 0; n < registry.GetMaxDriveNum(); ++n) {
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + n)));
    const VInfo* record = registry.GetVolumeInfo(n);
    EXPECT_EQ(record != nullptr, (present & (1u << n)) != 0);
    if (record != nullptr) {
      EXPECT_EQ(record->DriveNumber(), n);
    }
  }
}

TEST_F(RegistryTest, HoldsOneRecordPerPresentLetter) {
  EXPECT_EQ(Registry().GetMaxDriveNum(), 26);
  TempDrive drive;
  DrainNotices();
  ExpectTableMatchesHost(Registry());
  auto registry = FSystemTestAccess::MakeRegistry();
  ExpectTableMatchesHost(*registry);
}

TEST_F(RegistryTest, NumbersOutsideTheTableHaveNoRecord) {
  for (int drive : {-1, 26, 27, 1000, -1000}) {
    SCOPED_TRACE(drive);
    EXPECT_EQ(Registry().GetVolumeInfo(drive), nullptr);
  }
}

#ifndef _WIN32  // POSIX only: drive types and labels of folder drives
TEST_F(RegistryTest, RescansKeepDropAndAddRecordsWithoutCallbacks) {
  auto registry = FSystemTestAccess::MakeRegistry();
  EventLog log(*registry);
  auto kept = std::make_unique<TempDrive>(DRIVE_FIXED, "Kept");
  auto dropped = std::make_unique<TempDrive>(DRIVE_FIXED, "Dropped");
  registry->RescanDrives();
  VInfo* keptRecord = registry->GetVolumeInfo(kept->Letter() - 'A');
  ASSERT_NE(keptRecord, nullptr);
  ASSERT_NE(registry->GetVolumeInfo(dropped->Letter() - 'A'), nullptr);
  TempDrive added(DRIVE_RAMDISK, "Added");
  const int droppedNumber = dropped->Letter() - 'A';
  dropped.reset();
  // With its folder gone a fresh probe would read no label: a kept record was not probed.
  ASSERT_EQ(rmdir(kept->Folder().c_str()), 0);

  registry->RescanDrives();
  EXPECT_EQ(registry->GetVolumeInfo(kept->Letter() - 'A'), keptRecord);
  EXPECT_STREQ(keptRecord->LongName(), "Kept");
  EXPECT_EQ(registry->GetVolumeInfo(droppedNumber), nullptr);
  const VInfo* addedRecord = registry->GetVolumeInfo(added.Letter() - 'A');
  ASSERT_NE(addedRecord, nullptr);
  EXPECT_STREQ(addedRecord->LongName(), "Added");
  ExpectTableMatchesHost(*registry);
  EXPECT_TRUE(log.Events().empty());
}
#endif  // _WIN32

#ifndef _WIN32  // POSIX only: folder drives of the library's own table
TEST_F(RegistryTest, FindDriveComparesShortNamesWithoutCase) {
  TempDrive drive(DRIVE_FIXED, "Lib");
  DrainNotices();
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  const char lower[2] = {static_cast<char>(drive.Letter() - 'A' + 'a'), '\0'};
  const char upper[2] = {drive.Letter(), '\0'};
  EXPECT_EQ(Registry().FindDrive(lower), record);
  EXPECT_EQ(Registry().FindDrive(upper), record);
  const VInfo* c = Registry().FindDrive("c");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->ShortName(), "C");
  for (const char* name : {"", "CC", "C:", "DRUX_C"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Registry().FindDrive(name), nullptr);
  }
  EXPECT_EQ(Registry().FindDrive(nullptr), nullptr);
}
#endif  // _WIN32

TEST_F(RegistryTest, FindDruxDriveAnswersTheRecordOfALetter) {
  TempDrive drive;
  DrainNotices();
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Registry().FindDruxDrive(drive.Letter()), record);
  EXPECT_EQ(Registry().FindDruxDrive(static_cast<char>(drive.Letter() - 'A' + 'a')), record);
  const char free = KelvoTest::FreeLetter('D');
  ASSERT_NE(free, '\0');
  EXPECT_EQ(Registry().FindDruxDrive(free), nullptr);
  for (char bad : {'\0', '@', '[', '1'}) EXPECT_EQ(Registry().FindDruxDrive(bad), nullptr);
}

TEST_F(RegistryTest, PathsFindTheRecordOfTheirDrive) {
  TempDrive drive;
  DrainNotices();
  const VInfo* record = RecordOf(drive.Letter());
  ASSERT_NE(record, nullptr);
  const std::string letter(1, drive.Letter());
  for (const std::string& text :
       {"/DRUX_" + letter + "/A/VOLUME/FILE", letter + ":\\Samples\\", "/" + letter + "/x.wav"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FString(text.c_str()).GetVolumeInfo(), record);
  }
  const char free = KelvoTest::FreeLetter('D');
  for (const std::string& text : {std::string("Samples/Kick.wav"), std::string("/DRUX/x"),
                                  "/" + std::string(1, free) + "/x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FString(text.c_str()).GetVolumeInfo(), nullptr);
  }
}

std::vector<char> g_calls;
void CallbackA(int, const char*, const char*, DriveType) { g_calls.push_back('a'); }
void CallbackB(int, const char*, const char*, DriveType) { g_calls.push_back('b'); }
void CallbackC(int, const char*, const char*, DriveType) { g_calls.push_back('c'); }

// The callbacks heard by one event (a refresh of drive C).
std::string CallsOfOneEvent() {
  g_calls.clear();
  Registry().NewMedia(2);
  return std::string(g_calls.begin(), g_calls.end());
}

TEST_F(RegistryTest, CallbacksAreCalledOncePerInstallationInOrder) {
  ASSERT_NE(RecordOf('C'), nullptr);
  ASSERT_TRUE(Registry().InstallCallback(CallbackA));
  ASSERT_TRUE(Registry().InstallCallback(CallbackA));
  EXPECT_EQ(CallsOfOneEvent(), "aa");
  EXPECT_TRUE(Registry().RemoveCallback(CallbackA));
  EXPECT_EQ(CallsOfOneEvent(), "a");
  EXPECT_FALSE(Registry().RemoveCallback(CallbackB));
  EXPECT_EQ(CallsOfOneEvent(), "a");

  ASSERT_TRUE(Registry().InstallCallback(CallbackB));
  ASSERT_TRUE(Registry().InstallCallback(CallbackC));
  EXPECT_EQ(CallsOfOneEvent(), "abc");
  EXPECT_TRUE(Registry().RemoveCallback(CallbackA));
  EXPECT_EQ(CallsOfOneEvent(), "bc");
  EXPECT_TRUE(Registry().RemoveCallback(CallbackC));
  EXPECT_TRUE(Registry().RemoveCallback(CallbackB));
  EXPECT_EQ(CallsOfOneEvent(), "");
  EXPECT_FALSE(Registry().RemoveCallback(CallbackA));
}

TEST_F(RegistryTest, ANullCallbackIsRefused) {
  EXPECT_FALSE(Registry().InstallCallback(nullptr));
  EXPECT_EQ(CallsOfOneEvent(), "");
}

}  // namespace
}  // namespace Kelvo
