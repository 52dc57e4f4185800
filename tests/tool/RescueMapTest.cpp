// The rescue map's text: GNU ddrescue's mapfile format, read at any block size and written in
// whole sectors.
#include <gtest/gtest.h>

#include <string>

#include "RescueMap.h"

namespace KelvoTest {
namespace {

using KelvoTool::CopyPhase;
using KelvoTool::RescueMap;
using KelvoTool::SectorState;

std::string States(const RescueMap& map) {
  std::string states;
  for (uint32_t s = 0; s < map.Sectors(); ++s) states += char(map.State(s));
  return states;
}

TEST(RescueMap, ReadsMapsOfAnyBlockSizeGivingEachSectorItsWorstState) {
  struct Case {
    const char* what;
    const char* text;
    const char* states;  // of a disc of 6 sectors
  } cases[] = {
      {"whole sectors",
       "# comment\n0x00000000 + 1\n0x0000 0x1000 +\n0x1000 0x0800 -\n0x1800 0x1800 *\n", "++-***"},
      {"512-byte blocks: one bad block spoils its sector",
       "0x0 ? 2\n0x0 0x0A00 +\n0x0A00 0x0200 -\n0x0C00 0x2400 +\n", "+-++++"},
      {"a non-scraped block and untried ones",
       "0x0 / 1\n0x0 0x200 /\n0x200 0x1600 +\n0x1800 0x200 ?\n0x1A00 0x1600 +\n", "*++?++"},
      {"a map shorter than the disc leaves the rest untried", "0x0 + 1\n0x0 0x1000 +\n", "++????"},
      {"untried bytes past the disc's end", "0x0 ? 1\n0x0 0x3000 +\n0x3000 0x10000 ?\n", "++++++"},
      {"an old map without a pass, CRLF line ends", "0x0 +\r\n0x0 0x3000 +\r\n", "++++++"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RescueMap map(6);
    std::string error;
    ASSERT_TRUE(map.Parse(c.text, &error)) << error;
    EXPECT_EQ(States(map), c.states);
  }
}

TEST(RescueMap, RefusesWhatIsNoMapOrAnotherDiscs) {
  const char* bad[] = {
      "",                                        // no status line
      "hello\n",                                 // not a number
      "0x0 + 1\n0x0 0x800 +\n0x1000 0x800 +\n",  // a hole
      "0x0 + 1\n0x0 0x800 !\n",                  // unknown state
      "0x0 + 1\n0x0 0 +\n",                      // empty stretch
      "0x0 + 1\n0x0 0x4000 +\n",                 // good bytes past the disc's end
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    RescueMap map(6);
    std::string error;
    EXPECT_FALSE(map.Parse(text, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(RescueMap, WritesStretchesThatReadBackTheSame) {
  RescueMap map(6);
  map.Set(1, 2, SectorState::kGood);
  map.Set(4, 1, SectorState::kBad);
  map.Set(5, 1, SectorState::kNonTrimmed);
  const std::string text = map.Text("kelvo image a b", 4, CopyPhase::kRetrying, 2);
  EXPECT_NE(text.find("0x00002000     -               2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0x00000800  0x00001000  +\n"), std::string::npos) << text;
  RescueMap back(6);
  std::string error;
  ASSERT_TRUE(back.Parse(text, &error)) << error;
  EXPECT_EQ(States(back), "?++?-*");
}

}  // namespace
}  // namespace KelvoTest
