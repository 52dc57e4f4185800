// Volume services: labels of folder drives and of data discs (ISO 9660 volume identifiers),
// drive types, free space, and the failures of gone folders and empty CD-ROM drives.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/Host.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::DiscImageFile;
using KelvoTest::TempDrive;

constexpr char kCD = 'P';

std::string Root(char letter) { return std::string(1, letter) + ":\\"; }

// A CD-ROM drive P: for disc images for the life of a test.
class CDDrive {
 public:
  CDDrive() { EXPECT_TRUE(Host::AddCDDrive(kCD)); }
  ~CDDrive() { EXPECT_TRUE(Host::Unmount(kCD)); }
};

TEST(VolumeTest, FolderDrivesAnswerTheirLabelUntilTheFolderGoes) {
  TempDrive drive(DRIVE_REMOVABLE, "SAMPLES");
  char label[64];
  ASSERT_TRUE(OS::GetVolumeInformationA(drive.Host().c_str(), label, sizeof label));
  EXPECT_STREQ(label, "SAMPLES");
  EXPECT_TRUE(OS::GetVolumeInformationA(drive.Host().c_str(), nullptr, 0));
  char small[7];  // "SAMPLES" and its end do not fit: refused, never cut
  EXPECT_FALSE(OS::GetVolumeInformationA(drive.Host().c_str(), small, sizeof small));
  EXPECT_EQ(OS::GetDriveTypeA(drive.Host().c_str()), DRIVE_REMOVABLE);

  const std::string gone = drive.Folder() + "-gone";
  std::filesystem::rename(drive.Folder(), gone);
  EXPECT_FALSE(OS::GetVolumeInformationA(drive.Host().c_str(), label, sizeof label));
  uint64_t free = 0;
  EXPECT_FALSE(OS::GetDiskFreeSpaceExA(drive.Host().c_str(), &free));
  std::filesystem::rename(gone, drive.Folder());
}

TEST(VolumeTest, DataDiscsAnswerTheirVolumeIdentifier) {
  struct Case {
    const char* identifier;
    const char* label;
  };
  const Case cases[] = {
      {"SAMPLER_DATA", "SAMPLER_DATA"},
      {"", ""},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},  // all 32
  };
  CDDrive cd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    for (const KelvoTest::DiscForm form : KelvoTest::kAllDiscForms) {
      SCOPED_TRACE(KelvoTest::DiscFormName(form));
      const DiscImageFile image(KelvoDisc::BuildIsoImage(c.identifier), form);
      ASSERT_TRUE(Host::InsertDisc(kCD, image.Path().c_str()));
      char label[64] = "x";
      EXPECT_TRUE(OS::GetVolumeInformationA(Root(kCD).c_str(), label, sizeof label));
      EXPECT_STREQ(label, c.label);
      uint64_t free = 7;
      EXPECT_TRUE(OS::GetDiskFreeSpaceExA(Root(kCD).c_str(), &free));
      EXPECT_EQ(free, 0u);
      EXPECT_TRUE(Host::EjectDisc(kCD));
    }
  }
}

TEST(VolumeTest, DiscsWithoutPrimaryDescriptorHaveNoLabel) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  const Case cases[] = {
      {"descriptor type 2", 0, 2},
      {"standard identifier", 1, 'X'},
      {"version 2", 6, 2},
  };
  CDDrive cd;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = KelvoDisc::BuildIsoImage("DATA");
    bytes[16 * 2048 + c.at] = c.value;
    const DiscImageFile image(bytes);
    ASSERT_TRUE(Host::InsertDisc(kCD, image.Path().c_str()));
    char label[64];
    EXPECT_FALSE(OS::GetVolumeInformationA(Root(kCD).c_str(), label, sizeof label));
    EXPECT_TRUE(Host::EjectDisc(kCD));
  }
  // A disc too short to hold sector 16 at all.
  const DiscImageFile tiny(std::vector<uint8_t>(4 * 2048, 0));
  ASSERT_TRUE(Host::InsertDisc(kCD, tiny.Path().c_str()));
  char label[64];
  EXPECT_FALSE(OS::GetVolumeInformationA(Root(kCD).c_str(), label, sizeof label));
  EXPECT_TRUE(Host::EjectDisc(kCD));
}

TEST(VolumeTest, EmptyDrivesAndSlotsAnswerNothing) {
  CDDrive cd;
  char label[64];
  uint64_t free = 0;
  EXPECT_EQ(OS::GetDriveTypeA(Root(kCD).c_str()), DRIVE_CDROM);
  EXPECT_FALSE(OS::GetVolumeInformationA(Root(kCD).c_str(), label, sizeof label));
  EXPECT_FALSE(OS::GetDiskFreeSpaceExA(Root(kCD).c_str(), &free));
  // Paths on a CD-ROM drive name nothing on the host.
  OS::Stat64 status;
  EXPECT_EQ(OS::Stat(Root(kCD).c_str(), &status), -1);

  struct Case {
    const char* root;
    DriveType type;
  };
  const Case cases[] = {{"Q:\\", DRIVE_NO_ROOT_DIR},  {"q:", DRIVE_NO_ROOT_DIR},
                        {"C:\\x", DRIVE_NO_ROOT_DIR}, {"CC:\\", DRIVE_NO_ROOT_DIR},
                        {"", DRIVE_NO_ROOT_DIR},      {nullptr, DRIVE_NO_ROOT_DIR},
                        {"c:/", DRIVE_FIXED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root == nullptr ? "null" : c.root);
    EXPECT_EQ(OS::GetDriveTypeA(c.root), c.type);
    if (c.type == DRIVE_NO_ROOT_DIR) {
      EXPECT_FALSE(OS::GetVolumeInformationA(c.root, label, sizeof label));
    }
  }
  EXPECT_FALSE(OS::GetDiskFreeSpaceExA("Q:\\", &free));
  EXPECT_FALSE(OS::GetDiskFreeSpaceExA("C:\\", nullptr));
}

TEST(VolumeTest, FreeSpaceIsWhatTheCallerMayUse) {
  TempDrive drive;
  drive.MakeFolder("Kits");
  uint64_t free = 0;
  ASSERT_TRUE(OS::GetDiskFreeSpaceExA(drive.Host().c_str(), &free));
  struct statvfs status;
  ASSERT_EQ(statvfs(drive.Folder().c_str(), &status), 0);
  const uint64_t expected = uint64_t{status.f_bavail} * status.f_frsize;
  // Other processes write meanwhile: allow some drift, but the unit must be the same.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(expected), 64.0 * 1024 * 1024);
  EXPECT_TRUE(OS::GetDiskFreeSpaceExA(drive.Host("Kits\\").c_str(), &free));
}

}  // namespace
}  // namespace Kelvo
