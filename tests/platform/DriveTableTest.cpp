// The drive table through the Host API: initial contents, states and refusals, letters in
// either case, and the view the CD access module reads (sources and generations).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/DriveLetters.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::DiscImageFile;
using KelvoTest::FreeLetter;
using KelvoTest::TempDrive;

std::string Root(char letter) { return std::string(1, letter) + ":\\"; }

DiscSlot Describe(char letter) {
  DiscSlot slot;
  EXPECT_TRUE(OS::DriveTableDiscSlots()->Describe(letter - 'A', &slot));
  return slot;
}

TEST(DriveTableTest, StartsWithTheRootAsDriveCAndOpticalDrivesFromD) {
  EXPECT_TRUE(OS::GetLogicalDrives() & (1u << 2));
  EXPECT_EQ(OS::GetDriveTypeA("C:\\"), DRIVE_FIXED);
  char label[64] = "x";
  EXPECT_TRUE(OS::GetVolumeInformationA("C:\\", label, sizeof label));
  EXPECT_STREQ(label, "");
  OS::Stat64 status;
  ASSERT_EQ(OS::Stat("C:\\", &status), 0);
  struct stat root;
  ASSERT_EQ(stat("/", &root), 0);
  EXPECT_EQ(status.mtime, root.st_mtime);

  struct stat device;
  if (stat("/dev/sr0", &device) != 0 || !S_ISBLK(device.st_mode)) {
    GTEST_SKIP() << "no optical drive on this host";
  }
  const DiscSlot d = Describe('D');
  EXPECT_TRUE(d.isCDDrive);
  EXPECT_TRUE(d.isDevice);
  EXPECT_STREQ(d.source, "/dev/sr0");
}

TEST(DriveTableTest, MountsAndUnmountsFolderDrivesInEitherCase) {
  TempDrive scratch;  // only for its folder
  const char letter = FreeLetter();
  const char lower = static_cast<char>(letter - 'A' + 'a');
  ASSERT_TRUE(Host::MountFolder(lower, scratch.Folder().c_str(), DRIVE_REMOTE, "Shared"));
  EXPECT_TRUE(OS::GetLogicalDrives() & (1u << (letter - 'A')));
  EXPECT_EQ(OS::GetDriveTypeA(Root(letter).c_str()), DRIVE_REMOTE);
  const std::string lowerRoot = std::string(1, lower) + ":";
  EXPECT_EQ(OS::GetDriveTypeA(lowerRoot.c_str()), DRIVE_REMOTE);
  char label[64];
  EXPECT_TRUE(OS::GetVolumeInformationA(Root(letter).c_str(), label, sizeof label));
  EXPECT_STREQ(label, "Shared");
  EXPECT_FALSE(Describe(letter).isCDDrive);

  EXPECT_TRUE(Host::Unmount(letter));
  EXPECT_FALSE(OS::GetLogicalDrives() & (1u << (letter - 'A')));
  EXPECT_EQ(OS::GetDriveTypeA(Root(letter).c_str()), DRIVE_NO_ROOT_DIR);
  EXPECT_FALSE(Host::Unmount(lower));  // nothing left to unmount
}

TEST(DriveTableTest, RefusesBadLettersFoldersTypesAndTakenSlots) {
  TempDrive scratch;
  scratch.WriteFile("plain.txt", "x");
  const std::string folder = scratch.Folder();
  const std::string file = scratch.Path("plain.txt");
  const std::string missing = scratch.Path("missing");
  const char letter = FreeLetter();
  struct Case {
    const char* what;
    char letter;
    const char* folder;
    DriveType type;
  };
  const Case cases[] = {
      {"digit", '1', folder.c_str(), DRIVE_FIXED},
      {"punctuation", '[', folder.c_str(), DRIVE_FIXED},
      {"no letter", '\0', folder.c_str(), DRIVE_FIXED},
      {"taken letter", 'C', folder.c_str(), DRIVE_FIXED},
      {"taken, lower case", static_cast<char>(scratch.Letter() - 'A' + 'a'), folder.c_str(),
       DRIVE_FIXED},
      {"no folder", letter, nullptr, DRIVE_FIXED},
      {"empty folder text", letter, "", DRIVE_FIXED},
      {"missing folder", letter, missing.c_str(), DRIVE_FIXED},
      {"a file", letter, file.c_str(), DRIVE_FIXED},
      {"type unknown", letter, folder.c_str(), DRIVE_UNKNOWN},
      {"type no root", letter, folder.c_str(), DRIVE_NO_ROOT_DIR},
      {"type CD-ROM", letter, folder.c_str(), DRIVE_CDROM},
      {"type out of range", letter, folder.c_str(), static_cast<DriveType>(7)},
  };
  const uint32_t before = OS::GetLogicalDrives();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Host::MountFolder(c.letter, c.folder, c.type));
    EXPECT_EQ(OS::GetLogicalDrives(), before);
  }
  EXPECT_FALSE(Host::Unmount('1'));
  EXPECT_FALSE(Host::AddCDDrive('C'));
  EXPECT_FALSE(Host::AddCDDrive(letter, missing.c_str()));
  EXPECT_FALSE(Host::AddCDDrive(letter, file.c_str()));  // not an optical device
  EXPECT_EQ(OS::GetLogicalDrives(), before);
}

TEST(DriveTableTest, CDDrivesTakeEjectAndDropDiscs) {
  const DiscImageFile image(KelvoDisc::BuildIsoImage("DATA"));
  const DiscImageFile other(KelvoDisc::BuildIsoImage("OTHER"));
  TempDrive scratch;
  scratch.WriteFile("short.img", "not a whole sector");
  const std::string notADisc = scratch.Path("short.img");
  const char letter = FreeLetter();
  const char lower = static_cast<char>(letter - 'A' + 'a');

  EXPECT_FALSE(Host::InsertDisc(letter, image.Path().c_str()));  // no drive yet
  EXPECT_FALSE(Host::EjectDisc(letter));
  ASSERT_TRUE(Host::AddCDDrive(lower));
  EXPECT_FALSE(Host::AddCDDrive(letter));  // taken
  EXPECT_EQ(OS::GetDriveTypeA(Root(letter).c_str()), DRIVE_CDROM);
  DiscSlot slot = Describe(letter);
  EXPECT_TRUE(slot.isCDDrive);
  EXPECT_FALSE(slot.hasDisc);
  EXPECT_FALSE(slot.isDevice);
  const unsigned empty = slot.generation;

  EXPECT_FALSE(Host::EjectDisc(letter));  // nothing inside
  EXPECT_FALSE(Host::InsertDisc(letter, nullptr));
  EXPECT_FALSE(Host::InsertDisc(letter, scratch.Path("missing.img").c_str()));
  EXPECT_FALSE(Host::InsertDisc(letter, scratch.Folder().c_str()));
  EXPECT_FALSE(Host::InsertDisc(letter, notADisc.c_str()));
  EXPECT_EQ(Describe(letter).generation, empty);  // refusals change nothing

  ASSERT_TRUE(Host::InsertDisc(lower, image.Path().c_str()));
  slot = Describe(letter);
  EXPECT_TRUE(slot.hasDisc);
  EXPECT_EQ(slot.source, image.Path());
  const unsigned inserted = slot.generation;
  EXPECT_NE(inserted, empty);
  EXPECT_EQ(OS::DriveTableDiscSlots()->Generation(letter - 'A'), inserted);
  EXPECT_FALSE(Host::InsertDisc(letter, other.Path().c_str()));  // one disc at a time
  EXPECT_FALSE(Host::Unmount('1'));

  EXPECT_TRUE(Host::EjectDisc(lower));
  slot = Describe(letter);
  EXPECT_FALSE(slot.hasDisc);
  EXPECT_STREQ(slot.source, "");
  EXPECT_NE(slot.generation, inserted);
  const unsigned ejected = slot.generation;

  ASSERT_TRUE(Host::InsertDisc(letter, other.Path().c_str()));
  EXPECT_EQ(Describe(letter).source, other.Path());
  EXPECT_NE(Describe(letter).generation, ejected);
  const unsigned again = Describe(letter).generation;
  EXPECT_TRUE(Host::Unmount(letter));  // with the disc inside
  slot = Describe(letter);
  EXPECT_FALSE(slot.isCDDrive);
  EXPECT_FALSE(slot.hasDisc);
  EXPECT_NE(slot.generation, again);
}

TEST(DriveTableTest, KeepsTheImageItWasGivenWhateverTheCurrentDirectory) {
  const DiscImageFile image(KelvoDisc::BuildIsoImage("DATA"));
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(image.Folder().c_str()), 0);
  const std::string name = image.Path().substr(image.Folder().size() + 1);
  const char letter = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(letter));
  const bool inserted = Host::InsertDisc(letter, name.c_str());
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_TRUE(inserted);
  EXPECT_EQ(Describe(letter).source, image.Path());
  EXPECT_TRUE(Host::Unmount(letter));
}

TEST(DriveTableTest, DescribesOnlyTheTwentySixSlots) {
  DiscSlot slot;
  EXPECT_FALSE(OS::DriveTableDiscSlots()->Describe(-1, &slot));
  EXPECT_FALSE(OS::DriveTableDiscSlots()->Describe(26, &slot));
  EXPECT_FALSE(OS::DriveTableDiscSlots()->Describe(0, nullptr));
  EXPECT_EQ(OS::DriveTableDiscSlots()->Generation(26), 0u);
  EXPECT_TRUE(OS::DriveTableDiscSlots()->Describe(2, &slot));
  EXPECT_FALSE(slot.isCDDrive);  // C: is a folder drive
}

}  // namespace
}  // namespace Kelvo
