// Cue sheets are outside input: the accepted forms parse to the right tracks, and every
// malformed or escaping sheet is refused.
#include <gtest/gtest.h>

#include "disc/CueSheet.h"

namespace {

using Kelvo::CueSheet;
using Kelvo::CueTrackMode;
using Kelvo::ParseCueSheet;

// One sheet mixes several accepted spellings, so a change to the parser that drops any of them
// fails here. Tracks 1 and 2 share the first file and track 3 lies alone in the second, which lets
// the checks tell per-file positions from disc positions.
TEST(CueSheet, ParsesFilesTracksIndexesAndFlags) {
  // The text opens with a UTF-8 byte order mark, writes `file` and `binary` in lower case, and
  // ends its first eleven lines with CRLF but the last three with a bare LF. REM, CATALOG and
  // TITLE must be accepted, though no check below looks for their values.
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
  const Kelvo::Status parsed = ParseCueSheet(text, &sheet);
  ASSERT_TRUE(parsed.Ok()) << parsed.Text();
  // The quoted name keeps its space, and the backslash in the second name comes out as a forward
  // slash.
  EXPECT_EQ(sheet.files, (std::vector<std::string>{"my disc.bin", "sub/data2.bin"}));
  ASSERT_EQ(sheet.tracks.size(), 3u);
  EXPECT_EQ(sheet.tracks[0].mode, CueTrackMode::Mode1Raw);
  // A data track contributes 0x4 and its DCP flag 0x2, together 0x6.
  EXPECT_EQ(sheet.tracks[0].control, 0x6);
  EXPECT_EQ(sheet.tracks[1].mode, CueTrackMode::Audio);
  // 4CH gives 0x8 and PRE 0x1, together 0x9; an audio track does not get the 0x4 of a data track.
  EXPECT_EQ(sheet.tracks[1].control, 0x9);
  // INDEX 00 sets the first frame and INDEX 01 the start. With 75 frames to a second, 01:00:00 is
  // 60 * 75 = 4500 and 01:02:00 is 62 * 75 = 4650.
  EXPECT_EQ(sheet.tracks[1].firstFrame, 60u * 75u);
  EXPECT_EQ(sheet.tracks[1].startFrame, 62u * 75u);
  EXPECT_EQ(sheet.tracks[2].mode, CueTrackMode::Mode1Plain);
  EXPECT_EQ(sheet.tracks[2].file, 1u);
  // Positions count from the start of the track's own file. 00:00:10 in the second file is
  // therefore 10, although track 2 starts at 4650 in the first.
  EXPECT_EQ(sheet.tracks[2].startFrame, 10u);
  // Without a FLAGS line the control value is just the data bit.
  EXPECT_EQ(sheet.tracks[2].control, 0x4);
}

// Each sheet breaks one rule, and the whole message is compared, so both the wording and the line
// number are part of what the parser must keep.
TEST(CueSheet, RefusesMalformedAndEscapingSheetsWithTheLineAndReason) {
  const std::string track = "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  const std::string leaves = "cue sheet line 1: FILE name leaves the cue's folder";
  const std::string badIndex = "cue sheet line 3: bad INDEX";
  struct Case {
    const char* what;
    std::string text;
    // Holds a line number when one line is at fault; a reason about the sheet as a whole, such as
    // a missing FILE, has none.
    std::string reason;
  } cases[] = {
      {"empty", "", "cue sheet: no FILE"},
      {"no FILE", track, "cue sheet line 1: TRACK before FILE"},
      {"no TRACK", "FILE \"a.bin\" BINARY\n", "cue sheet: no TRACK"},
      {"absolute name", "FILE \"/etc/passwd\" BINARY\n" + track, leaves},
      {"climbs out", "FILE \"../a.bin\" BINARY\n" + track, leaves},
      {"climbs out inside", "FILE \"sub/../../a.bin\" BINARY\n" + track, leaves},
      {"climbs out with backslashes", "FILE \"..\\a.bin\" BINARY\n" + track, leaves},
      {"windows drive", "FILE \"C:\\a.bin\" BINARY\n" + track, leaves},
      {"folder name", "FILE \"sub/\" BINARY\n" + track, leaves},
      {"empty name", "FILE \"\" BINARY\n" + track, leaves},
      {"unclosed quote", "FILE \"a.bin BINARY\n" + track, "cue sheet line 1: unclosed quote"},
      {"wave file", "FILE \"a.wav\" WAVE\n" + track, "cue sheet line 1: FILE type is not BINARY"},
      {"no file type", "FILE a.bin\n" + track, "cue sheet line 1: FILE needs a name and a type"},
      {"only audio", "FILE a.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
       "cue sheet: no data track"},
      {"mode 2", "FILE a.bin BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n",
       "cue sheet line 2: unsupported track mode MODE2/2352"},
      {"track 0", "FILE a.bin BINARY\n  TRACK 00 MODE1/2352\n    INDEX 01 00:00:00\n",
       "cue sheet line 2: bad track number"},
      {"track 100", "FILE a.bin BINARY\n  TRACK 100 MODE1/2352\n    INDEX 01 00:00:00\n",
       "cue sheet line 2: bad track number"},
      {"track not a number", "FILE a.bin BINARY\n  TRACK x1 MODE1/2352\n    INDEX 01 00:00:00\n",
       "cue sheet line 2: bad track number"},
      {"tracks skip", "FILE a.bin BINARY\n" + track + "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n",
       "cue sheet line 4: track numbers are not consecutive"},
      {"no INDEX 01", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 00 00:00:00\n",
       "cue sheet: track without INDEX 01"},
      {"seconds 60", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:60:00\n", badIndex},
      {"frames 75", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:75\n", badIndex},
      {"negative", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 -1:00:00\n", badIndex},
      {"two fields", "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00\n", badIndex},
      {"index backwards",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:10:00\n"
       "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n",
       "cue sheet line 5: INDEX positions go backwards"},
      {"index before track", "FILE a.bin BINARY\n    INDEX 01 00:00:00\n" + track,
       "cue sheet line 2: INDEX outside a track"},
      {"unknown flag",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    FLAGS XYZ\n"
       "    INDEX 01 00:00:00\n",
       "cue sheet line 3: unknown flag XYZ"},
      {"pregap",
       "FILE a.bin BINARY\n  TRACK 01 MODE1/2352\n    PREGAP 00:02:00\n"
       "    INDEX 01 00:00:00\n",
       "cue sheet line 3: unsupported command PREGAP"},
      {"unknown command", "FILE a.bin BINARY\n" + track + "BOGUS 1\n",
       "cue sheet line 4: unsupported command BOGUS"},
      {"control characters quoted", "FILE a.bin BINARY\n" + track + "\x1b[2J 1\n",
       "cue sheet line 4: unsupported command ?[2J"},
  };
  // In the last case the escape byte of the command must come back as '?', so that a message never
  // carries control characters from the sheet to a terminal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sheet for each case keeps tracks from an earlier parse out of the next one.
    CueSheet sheet;
    const Kelvo::Status refused = ParseCueSheet(c.text, &sheet);
    EXPECT_EQ(refused.Code(), Kelvo::StatusCode::kCorrupt);
    EXPECT_EQ(refused.Text(), c.reason);
  }
}

}  // namespace
