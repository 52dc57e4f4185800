// Why a Host call refused: Host::LastError names the reason of the last call, for bad images
// of every kind and for letters in the wrong state, and is empty after a call that worked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "discbuilder/DiscBuilder.h"
#include "kelvo/Host.h"
#include "platform/DiscSlots.h"
#include "platform/OS.h"
#include "support/DiscImages.h"
#include "support/DriveLetters.h"
#include "support/TempDrive.h"

namespace Kelvo {
namespace {

using KelvoTest::FreeLetter;
using KelvoTest::TempDrive;

unsigned Generation(char letter) { return OS::DriveTableDiscSlots()->Generation(letter - 'A'); }

std::string Sectors(size_t count) { return std::string(count * 2048, 'd'); }

const std::string kDataTrack = "FILE data.bin BINARY\n  TRACK 01 MODE1/2048\n";

TEST(HostErrorTest, InsertDiscSaysWhyAnImageIsRefused) {
  TempDrive files;
  const std::string folder = files.Folder();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> write;  // files beside the image
    std::string image;                                       // below the folder
    std::string reason;
  };
  const Case cases[] = {
      {"missing file",
       {},
       "none.img",
       "cannot find " + folder + "/none.img: No such file or directory"},
      {"a folder", {}, ".", folder + "/. is not a regular file"},
      {"empty image", {{"empty.img", ""}}, "empty.img", "the disc holds no whole sector"},
      {"less than a sector", {{"short.img", "abc"}}, "short.img", "the disc holds no whole sector"},
      {"bad cue line",
       {{"bad.cue", "FILE data.bin BINARY\n  TRACK 1x MODE1/2048\n"}},
       "bad.cue",
       "cue sheet line 2: bad track number"},
      {"cue leaving its folder",
       {{"out.cue", "FILE ../data.bin BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"}},
       "out.cue",
       "cue sheet line 1: FILE name leaves the cue's folder"},
      {"missing track file",
       {{"lost.cue", kDataTrack + "    INDEX 01 00:00:00\n"}},
       "lost.cue",
       "cannot open track file data.bin: No such file or directory"},
      {"track file is a folder",
       {{"dir.cue", "FILE sub BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"},
        {"sub/x", ""}},
       "dir.cue",
       "track file sub is not a regular file"},
      {"track past its file",
       {{"late.cue", kDataTrack + "    INDEX 01 00:00:10\n"}, {"data.bin", Sectors(5)}},
       "late.cue",
       "track 1 starts past its file"},
      {"track file too short",
       {{"two.cue",
         kDataTrack + "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n"},
        {"data.bin", Sectors(10)}},
       "two.cue",
       "data.bin is too short"},
      {"huge cue sheet",
       {{"huge.cue", std::string(70 * 1024, ' ')}},
       "huge.cue",
       "the cue sheet is larger than 65536 bytes"},
  };
  const char letter = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(letter));
  const unsigned empty = Generation(letter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& file : c.write) files.WriteFile(file.first, file.second);
    EXPECT_FALSE(Host::InsertDisc(letter, (folder + "/" + c.image).c_str()));
    EXPECT_EQ(Host::LastError(), c.reason);
    EXPECT_EQ(Generation(letter), empty);  // a refusal changes nothing
  }
  EXPECT_FALSE(Host::InsertDisc(letter, nullptr));
  EXPECT_STREQ(Host::LastError(), "no regular file named");

  files.WriteFile("good.cue", kDataTrack + "    INDEX 01 00:00:00\n");
  files.WriteFile("data.bin", Sectors(20));
  EXPECT_TRUE(Host::InsertDisc(letter, (folder + "/good.cue").c_str()));
  EXPECT_STREQ(Host::LastError(), "");
  EXPECT_TRUE(Host::Unmount(letter));
}

// A FIFO is no disc, and naming one must not leave the call waiting for a writer.
TEST(HostErrorTest, FifosAreRefusedAtOnce) {
  TempDrive files;
  ASSERT_EQ(mkfifo(files.Path("pipe.img").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(files.Path("pipe.bin").c_str(), 0600), 0);
  files.WriteFile("pipe.cue",
                  "FILE pipe.bin BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n");
  const char letter = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(letter));
  EXPECT_FALSE(Host::InsertDisc(letter, files.Path("pipe.img").c_str()));
  EXPECT_EQ(Host::LastError(), files.Path("pipe.img") + " is not a regular file");
  EXPECT_FALSE(Host::InsertDisc(letter, files.Path("pipe.cue").c_str()));
  EXPECT_STREQ(Host::LastError(), "track file pipe.bin is not a regular file");
  EXPECT_TRUE(Host::Unmount(letter));
}

TEST(HostErrorTest, EveryCallSaysWhyItRefused) {
  TempDrive files;
  files.WriteFile("plain.txt", "x");
  const KelvoTest::DiscImageFile image(KelvoDisc::BuildIsoImage("DATA"));
  const std::string folder = files.Folder();
  const std::string missing = files.Path("missing");
  const std::string plain = files.Path("plain.txt");
  const std::string disc = image.Path();
  const char cd = FreeLetter();
  ASSERT_TRUE(Host::AddCDDrive(cd));
  const char free = FreeLetter();
  const std::string cdName = std::string("drive ") + cd + ":";
  const std::string freeName = std::string("drive ") + free + ":";
  struct Case {
    const char* what;
    std::function<bool()> call;
    std::string reason;  // empty: the call succeeds
  };
  const Case cases[] = {
      {"bad letter", [&] { return Host::MountFolder('1', folder.c_str()); },
       "character 49 is not a drive letter"},
      {"taken letter", [&] { return Host::MountFolder('c', folder.c_str()); },
       "drive C: is in use"},
      {"missing folder", [&] { return Host::MountFolder(free, missing.c_str()); },
       "cannot find " + missing + ": No such file or directory"},
      {"file as folder", [&] { return Host::MountFolder(free, plain.c_str()); },
       plain + " is not a folder"},
      {"no folder", [&] { return Host::MountFolder(free, nullptr); }, "no folder named"},
      {"bad type", [&] { return Host::MountFolder(free, folder.c_str(), DRIVE_CDROM); },
       "a folder drive cannot have drive type 5"},
      {"unmount an empty slot", [&] { return Host::Unmount(free); }, freeName + " is empty"},
      {"CD drive on a taken letter", [&] { return Host::AddCDDrive(cd); }, cdName + " is in use"},
      {"file as device", [&] { return Host::AddCDDrive(free, plain.c_str()); },
       plain + " is not a block device"},
      {"disc into a folder drive", [&] { return Host::InsertDisc('C', disc.c_str()); },
       "drive C: is not a CD-ROM drive"},
      {"disc into an empty slot", [&] { return Host::InsertDisc(free, disc.c_str()); },
       freeName + " is empty"},
      {"eject an empty drive", [&] { return Host::EjectDisc(cd); }, cdName + " holds no disc"},
      {"first disc", [&] { return Host::InsertDisc(cd, disc.c_str()); }, ""},
      {"second disc", [&] { return Host::InsertDisc(cd, disc.c_str()); },
       cdName + " holds a disc already"},
      {"eject", [&] { return Host::EjectDisc(cd); }, ""},
      {"unmount", [&] { return Host::Unmount(cd); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.reason.empty());
    EXPECT_EQ(Host::LastError(), c.reason);
  }
}

// The text of a refusal stays until the next Host call, whatever other services run meanwhile.
TEST(HostErrorTest, TheReasonStaysUntilTheNextHostCall) {
  EXPECT_FALSE(Host::Unmount('?'));
  const char* reason = Host::LastError();
  OS::GetLogicalDrives();
  EXPECT_EQ(Host::LastError(), reason);
  EXPECT_STREQ(reason, "character 63 is not a drive letter");
  Host::DispatchDeviceChanges();
  EXPECT_STREQ(Host::LastError(), "");
}

}  // namespace
}  // namespace Kelvo
