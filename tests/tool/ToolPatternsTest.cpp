// The -p patterns of ls and extract: shell-style globs on whole names, without regard to case,
// and a pattern that matches nothing named with one that would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Patterns.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

TEST(Glob, MatchesWholeNamesAsAShellDoes) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*", "KICK.S", true},
      {"K*", "KICK.S", true},
      {"k*", "KICK.S", true},  // without regard to case
      {"K*", "SNARE.S", false},
      {"*NARE.S", "SNARE.S", true},
      {"*NARE.S", "KICK.S", false},  // the library's rule takes this for every .S
      {"C?.S", "C3.S", true},
      {"C?.S", "C31.S", false},
      {"KICK", "KICK.S", false},  // a whole name, not a prefix
      {"KICK.S", "KICK.S", true},
      {"*.S", "KIT 1.P", false},
      {"*.*", "README", false},
      {"[KS]*", "SNARE.S", true},
      {"[!KS]*", "SNARE.S", false},
      {"[a-c]*", "C3.S", true},
      {"C[0-9].S", "CX.S", false},
      {"[]]", "]", true},
      {"[", "[", true},  // a set never closed is a plain character
      {"*a*b*c", "aXbXbXc", true},
      {"*a*b*c", "aXbXbXd", false},
      {"", "", true},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.name);
    EXPECT_EQ(KelvoTool::GlobMatches(c.pattern, c.name), c.matches);
  }
}

using ToolPatterns = ToolTest;

TEST_F(ToolPatterns, LsAndExtractChooseByGlobsAndNameAPatternThatMatchesNothing) {
  MakeDemoImage("demo.img");
  const struct {
    std::vector<std::string> args;
    std::string out;
  } listed[] = {
      {{"ls", "-r", "-p", "K*", "demo.img/A"}, "KIT 1/\nKIT 1/KICK.S\nKIT 1/KIT 1.P\nKIT 2/\n"},
      {{"ls", "-r", "-f", "-p", "C?.S;*.p", "demo.img"},
       "A/KIT 1/KIT 1.P\nB/PIANO/C3.S\nB/PIANO/PIANO.P\n"},
      {{"ls", "-r", "-p", "*NARE.S", "demo.img"}, "A/KIT 1/SNARE.S\n"},
      {{"ls", "-p", "*.wav", "disc/A/KIT 2"}, ""},
  };
  for (const auto& c : listed) {
    SCOPED_TRACE(c.args[3]);
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.out, c.out);
    if (c.out.empty()) {
      ExpectOneErrorLine(result, "no name matches the patterns", "disc/A/KIT 2");
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
    }
  }
  // A name without its extension, or a part of one, gets the pattern that would have matched.
  ExpectOneErrorLine(Run({"ls", "-r", "-p", "KICK", "demo.img"}),
                     "no name matches the patterns (try \"KICK*\")", "demo.img");
  ExpectOneErrorLine(Run({"extract", "-p", "NARE", "demo.img", "out"}),
                     "no file matches the patterns (try \"*NARE*\")", "demo.img");
  EXPECT_FALSE(Exists("out"));

  const ToolResult extracted = Run({"extract", "-p", "K*;C?.S", "demo.img", "out"});
  EXPECT_EQ(extracted.status, 0) << extracted.err;
  const TreeSnapshot disc = DemoDiscTree();
  EXPECT_EQ(Tree("out"), (TreeSnapshot{{"A/", ""},
                                       {"A/KIT 1/", ""},
                                       {"A/KIT 1/KICK.S", disc.at("A/KIT 1/KICK.S")},
                                       {"A/KIT 1/KIT 1.P", disc.at("A/KIT 1/KIT 1.P")},
                                       {"B/", ""},
                                       {"B/PIANO/", ""},
                                       {"B/PIANO/C3.S", disc.at("B/PIANO/C3.S")}}));
}

}  // namespace
}  // namespace KelvoTest
