// Host-syntax translation as one table over a fixed drive view, and the current-drive rule.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/posix/HostPath.h"

namespace Kelvo {
namespace Platform {
namespace {

DriveFolders Drives() {
  DriveFolders drives;
  drives['C' - 'A'] = "/";
  drives['S' - 'A'] = "/srv/samples";
  drives['T' - 'A'] = "/srv/samples/kits";  // nested inside S:'s folder
  return drives;
}

TEST(HostPathTest, TranslatesEverySyntax) {
  struct Case {
    const char* text;
    const char* cwd;
    const char* expected;  // null: the text names nothing
  };
  const Case cases[] = {
      {"C:\\", "/home/me", "/"},
      {"C:\\home\\me\\kick.wav", "/", "/home/me/kick.wav"},
      {"c:\\Home", "/", "/Home"},  // either case of letter, the rest kept as it is
      {"S:\\Drums\\kick.wav", "/", "/srv/samples/Drums/kick.wav"},
      {"S:/Drums/kick.wav", "/", "/srv/samples/Drums/kick.wav"},
      {"S:Drums", "/", "/srv/samples/Drums"},
      {"S:", "/", "/srv/samples"},
      {"S:\\\\Drums\\\\\\kick.wav", "/", "/srv/samples/Drums/kick.wav"},
      {"S:\\Drums\\", "/", "/srv/samples/Drums/"},  // a trailing separator is kept
      {"S:\\.\\Drums\\.", "/", "/srv/samples/Drums"},
      // ".." stops at the drive's root, whatever the text.
      {"S:\\Drums\\..\\Kits", "/", "/srv/samples/Kits"},
      {"S:\\..", "/", "/srv/samples"},
      {"S:\\..\\..\\..\\etc\\passwd", "/", "/srv/samples/etc/passwd"},
      {"S:\\a\\..\\..\\b\\", "/", "/srv/samples/b/"},
      {"C:\\..\\etc", "/", "/etc"},
      // "\rest": below the current drive, the one whose folder is the longest prefix.
      {"\\Drums", "/srv/samples/x", "/srv/samples/Drums"},
      {"\\Drums", "/srv/samples/kits/909", "/srv/samples/kits/Drums"},
      {"\\Drums", "/srv/samplesx", "/Drums"},  // a prefix counts in whole components only
      {"\\..\\..", "/srv/samples/kits/909", "/srv/samples/kits"},
      {"\\", "/srv/samples/x", "/srv/samples"},
      // Relative texts: below the current directory, ".." stopping at the drive's root.
      {"kick.wav", "/srv/samples/Drums", "/srv/samples/Drums/kick.wav"},
      {"..\\Bass\\sub.wav", "/srv/samples/Drums", "/srv/samples/Bass/sub.wav"},
      {"..\\..\\..\\etc", "/srv/samples/Drums", "/srv/samples/etc"},
      {".", "/srv/samples/Drums", "/srv/samples/Drums"},
      {"a:b", "/srv/samples", nullptr},  // a colon in the first component is a drive name
      {"dir\\a:b", "/srv/samples", "/srv/samples/dir/a:b"},
      // Names that are not one letter, empty slots and no text at all name nothing.
      {"DRUX_D:\\A\\VOLUME\\KICK.S", "/", nullptr},
      {"SS:\\x", "/", nullptr},
      {"1:\\x", "/", nullptr},
      {"D:\\x", "/", nullptr},
      {"", "/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + c.cwd);
    std::string out = "untouched";
    const bool ok = TranslateHostPath(c.text, Drives(), c.cwd, &out);
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(errno, ENOENT);
      EXPECT_EQ(out, "untouched");
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(HostPathTest, WithoutCurrentDriveOnlyDriveTextsTranslate) {
  DriveFolders drives;
  drives['S' - 'A'] = "/srv/samples";
  std::string out;
  EXPECT_FALSE(TranslateHostPath("kick.wav", drives, "/home/me", &out));
  EXPECT_FALSE(TranslateHostPath("\\kick.wav", drives, "/home/me", &out));
  EXPECT_FALSE(TranslateHostPath("kick.wav", drives, "", &out));
  EXPECT_TRUE(TranslateHostPath("S:\\kick.wav", drives, "", &out));
  EXPECT_EQ(out, "/srv/samples/kick.wav");
}

TEST(HostPathTest, RefusesTextsThatDoNotFitTheBuffer) {
  std::string out;
  const std::string fits = "S:\\" + std::string(1020, 'a');  // 1023 characters
  EXPECT_TRUE(TranslateHostPath(fits.c_str(), Drives(), "/", &out));
  const std::string tooLong = fits + "a";
  EXPECT_FALSE(TranslateHostPath(tooLong.c_str(), Drives(), "/", &out));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_FALSE(TranslateHostPath(nullptr, Drives(), "/", &out));
}

TEST(HostPathTest, CurrentDriveIsTheLongestFolderPrefix) {
  struct Case {
    const char* cwd;
    int drive;
  };
  const Case cases[] = {
      {"/", 'C' - 'A'},
      {"/home/me", 'C' - 'A'},
      {"/srv/samples", 'S' - 'A'},
      {"/srv/samples/kits", 'T' - 'A'},
      {"/srv/samples/kits/909", 'T' - 'A'},
      {"/srv/samples/kitsch", 'S' - 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd);
    EXPECT_EQ(CurrentDrive(Drives(), c.cwd), c.drive);
  }
  DriveFolders tie = Drives();
  tie['R' - 'A'] = "/srv/samples";  // two drives on one folder: the lower letter
  EXPECT_EQ(CurrentDrive(tie, "/srv/samples/x"), 'R' - 'A');
  EXPECT_EQ(CurrentDrive(DriveFolders(), "/home"), -1);
}

}  // namespace
}  // namespace Platform
}  // namespace Kelvo
