// An application that includes <windows.h> before the library's headers: its DRIVE_* macros
// stay what Windows makes them, the headers still compile, and the library's drive types
// compare equal to them.
#ifdef _WIN32
#include <windows.h>
#else
// The macros as <windows.h> defines them, where there is none.
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
#endif

#include <gtest/gtest.h>

#include "kelvo/kelvo.h"
#include "support/ImageDrive.h"
#include "volumes/VolumeTestSupport.h"

namespace {

TEST(WindowsHeaderFirst, RecordsAndEventsCompareEqualToTheWindowsCodes) {
  KelvoTest::DrainNotices();
  KelvoTest::EventLog log;
  KelvoTest::ImageDrive drive;
  ASSERT_NE(drive.Letter(), '\0');
  KelvoTest::DrainNotices();
  ASSERT_EQ(log.Events().size(), 1u);
  EXPECT_EQ(log.Events()[0].mediaType, DRIVE_CDROM);

  const Kelvo::VInfo* cd = KelvoTest::Registry().FindDruxDrive(drive.Letter());
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd->MediaType(), DRIVE_CDROM);
  EXPECT_TRUE(cd->IsCD());

  const Kelvo::VInfo* root = KelvoTest::Registry().FindDrive("C");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->MediaType(), DRIVE_FIXED);
  EXPECT_FALSE(root->IsCD());
#ifdef _WIN32
  EXPECT_EQ(root->MediaType(), static_cast<int>(::GetDriveTypeA("C:\\")));
#endif
}

TEST(WindowsHeaderFirst, AWindowsCodeMakesADriveType) {
  // The one call that takes a drive type: its default and a converted macro both reach it.
#ifdef _WIN32
  // Folder drives belong to the system on Windows: both are refused alike.
  EXPECT_FALSE(Kelvo::Host::MountFolder('Q', "C:\\"));
  EXPECT_FALSE(Kelvo::Host::MountFolder('Q', "C:\\", Kelvo::DriveType(DRIVE_REMOTE)));
#else
  const char letter = KelvoTest::FreeLetter();
  ASSERT_NE(letter, '\0');
  for (const Kelvo::DriveType type :
       {Kelvo::DriveType(DRIVE_FIXED), Kelvo::DriveType(DRIVE_REMOTE)}) {
    SCOPED_TRACE(static_cast<int>(type));
    const bool byDefault = type == DRIVE_FIXED;
    ASSERT_TRUE(byDefault ? Kelvo::Host::MountFolder(letter, "/")
                          : Kelvo::Host::MountFolder(letter, "/", type));
    KelvoTest::DrainNotices();
    const Kelvo::VInfo* record = KelvoTest::RecordOf(letter);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->MediaType(), type);
    ASSERT_TRUE(Kelvo::Host::Unmount(letter));
    KelvoTest::DrainNotices();
  }
#endif
}

}  // namespace
