// Cue sheets are outside input: the accepted forms parse to the right tracks, and every
// malformed or escaping sheet is refused.
#include <gtest/gtest.h>

#include "platform/disc/CueSheet.h"

namespace {

using Kelvo::CueSheet;
using Kelvo::CueTrackMode;
using Kelvo::ParseCueSheet;

TEST(CueSheet, ParsesFilesTracksIndexesAndFlags) {
  const std::string text =
      "\xEF\xBB\xBFREM made by hand\r\n"
      "CATALOG 0000000000000\r\n"
      "file \"my disc.bin\" binary\r\n"
      "  TRACK 01 MODE1/2352\r\n"
      "    FLAGS DCP\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n"
      "    TITLE \"Loop\"\r\n"
      "    FLAGS 4CH PRE\r\n"
      "    INDEX 00 01:00:00\r\n"
      "    INDEX 01 01:02:00\r\n"
      "FILE sub\\data2.bin BINARY\n"
      "  TRACK 03 MODE1/2048\n"
      "    INDEX 01 00:00:10\n";
  CueSheet sheet;
  std::string error;
  ASSERT_TRUE(ParseCueSheet(text, &sheet, &error)) << error;
  EXPECT_EQ(sheet.files, (std::vector<std::string>{"my disc.bin", "sub/data2.bin"}));
  ASSERT_EQ(sheet.tracks.size(), 3u);
  EXPECT_EQ(sheet.tracks[0].mode, CueTrackMode::Mode1Raw);
  EXPECT_EQ(sheet.tracks[0].control, 0x6);
  EXPECT_EQ(sheet.tracks[1].mode, CueTrackMode::Audio);
  EXPECT_EQ(sheet.tracks[1].control, 0x9);
  EXPECT_EQ(sheet.tracks[1].firstFrame, 60u * 75u);
  EXPECT_EQ(sheet.tracks[1].startFrame, 62u * 75u);
  EXPECT_EQ(sheet.tracks[2].mode, CueTrackMode::Mode1Plain);
  EXPECT_EQ(sheet.tracks[2].file, 1u);
  EXPECT_EQ(sheet.tracks[2].startFrame, 10u);
  EXPECT_EQ(sheet.tracks[2].control, 0x4);
}

TEST(CueSheet, RefusesMalformedAndEscapingSheets) {
  const std::string track = "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no FILE", track},
      {"no TRACK", "FILE \"a.bin\" BINARY\n"},
      {"absolute name", "FILE \"/etc/passwd\" BINARY\n" + track},
      {"climbs out", "FILE \"../a.bin\" BINARY\n" + track},
      {"climbs out inside", "FILE \"sub/../../a.bin\" BINARY\n" + track},
      {"climbs out with backslashes", "FILE \"..\\a.bin\" BINARY\n" + track},
      {"windows drive", "FILE \"C:\\a.bin\" BINARY\n" + track},
      {"folder name", "FILE \"sub/\" BINARY\n" + track},
      {"empty name", "FILE \"\" BINARY\n" + track},
      {"unclosed quote", "FILE \"a.bin BINARY\n" + track},
      {"wave file", "FILE \"a.wav\" WAVE\n" + track},
      {"no file type", "FILE a.bin\n" + track},
      {"only audio", "FILE a.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
      {"mode 2", "FILE a.bin BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"},
      {"track 0", "FILE a.bin BINARY\n  TRACK 00 MODE1/2352\n    INDEX 01 00:00:00\n"},
      {"track 100", "FILE a.bin BINARY\n  TRACK 100 MODE1/2352\n    INDEX 01 00:00:00\n"},
      {"track not a number", "FILE a.bin BINARY\n  TRACK x1 MODE1/2352\n    INDEX 01 00:00:00\n"},
      {"tracks skip", "FILE a.bin BINARY\n" + track + "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n"},
      {"no INDEX 01", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 00 00:00:00\n"},
      {"seconds 60", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:60:00\n"},
      {"frames 75", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:75\n"},
      {"negative", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 -1:00:00\n"},
      {"two fields", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00\n"},
      {"index backwards",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:10:00\n"
       "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n"},
      {"index before track", "FILE a.bin BINARY\n    INDEX 01 00:00:00\n" + track},
      {"unknown flag",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    FLAGS XYZ\n"
       "    INDEX 01 00:00:00\n"},
      {"pregap",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    PREGAP 00:02:00\n"
       "    INDEX 01 00:00:00\n"},
      {"unknown command", "FILE a.bin BINARY\n" + track + "BOGUS 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CueSheet sheet;
    std::string error;
    EXPECT_FALSE(ParseCueSheet(c.text, &sheet, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
