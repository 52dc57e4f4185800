// Texts from outside input on the terminal: control characters and bytes that are no part of a
// well-formed UTF-8 character are shown as "?", and everything else as it stands.
#include <gtest/gtest.h>

#include <string>

#include "Format.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

TEST(PrintableText, ControlsAndBrokenBytesBecomeQuestionMarks) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"KICK.S", "KICK.S"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"},
      {"a\x1b[31mb\x07\x7f", "a?[31mb??"},
      {"\xff\xfe", "??"},
      {"\xc2\x9b"
       "2J",
       "??2J"},                      // C1 CSI in UTF-8
      {"\xc3", "?"},                 // cut short
      {"\xc0\xaf", "??"},            // overlong
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xf4\x90\x80\x80", "????"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(KelvoTool::Printable(c.text), c.shown);
  }
}

using ToolText = ToolTest;

TEST_F(ToolText, ADamagedCueSheetIsQuotedWithoutItsRawBytes) {
  Write("d.cue", "FILE \"x.bin\" BINARY\n  TRACK 01 MODE1/2352\n  \xff\xfe\x1b[2Jgarbage\n");
  Write("x.bin", std::string(2352 * 2, '\0'));
  const ToolResult result = Run({"ls", "d.cue"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Lines(result.err).size(), 1u);
  EXPECT_NE(result.err.find("???[2Jgarbage"), std::string::npos) << result.err;
  for (const char c : result.err) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7f)) << int(byte);
  }
}

}  // namespace
}  // namespace KelvoTest
