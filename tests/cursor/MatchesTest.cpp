// The kind filter and the pattern rules of a cursor, as one table.
#include <gtest/gtest.h>

#include <string>

#include "ProbeRef.h"

namespace {

using KelvoTest::Entry;
using KelvoTest::ProbeRef;

struct MatchCase {
  const char* patterns;
  const char* name;  // folders end with "/"
  int kind;
  bool expected;
};

TEST(Matches, PatternAndKindRules) {
  // Elements of 99 and 100 characters, each of which would match the name beside it.
  const std::string longestElement = "*." + std::string(97, 'w');
  const std::string longestName = "x." + std::string(97, 'w');
  const std::string longElement = "*." + std::string(98, 'w');
  const std::string longName = "x." + std::string(98, 'w');
  const std::string longList = longElement + ";*.wav";
  const std::string longStar = "*" + std::string(99, 'w');
  const MatchCase cases[] = {
      {"*", "kick.wav", 3, true},
      {"*", "README", 3, true},
      {"*", "Drums/", 3, true},
      {"*.*", "kick.wav", 3, true},
      {"*.*", "README", 3, true},
      {"*.*", "Drums/", 3, true},
      {"*.wav", "KICK.WAV", 3, true},
      {"*.wav", "kick.aif", 3, false},
      {"*.wav", "Drums/", 3, false},
      {"*.WAV", "a.b.wav", 3, true},
      {"*.wav;*.aif", "snare.aif", 3, true},
      {".wav", "kick.wav", 3, true},
      {"kick.wav", "kick.wav", 3, true},
      {"kick.wav", "kick2.wav", 3, true},
      {"KICK.wav", "kick.wav", 3, true},
      {"kick.wav", "snare.wav", 3, false},
      {"kick", "kick.wav", 3, false},
      {"kick", "Kicks/", 3, true},
      {"kicks", "kick", 3, false},
      {"*.tar.gz", "a.tar.gz", 3, false},
      {"*.wav;", "README", 3, true},
      {"*.wav;", "kick.aif", 3, false},
      {"", "README", 3, true},
      {"", "Drums/", 3, true},
      {"", "kick.wav", 3, false},
      {"*", ".hidden", 3, true},
      {"*.wav", ".wav", 3, true},
      // Lists with an element that takes every name, and lists that only look like one.
      {"*x", "kick.wav", 3, true},
      {".*", "kick.wav", 3, true},
      {".*", "Drums/", 3, true},
      {"*.s;*", "kick.wav", 3, true},
      {"*.s;*.*", "Drums/", 3, true},
      {"a.*", "kick.wav", 3, false},
      {"a.*", "Drums/", 3, false},
      {"a*", "kick.wav", 3, false},
      {"*.", "kick.wav", 3, false},
      {";", "kick.wav", 3, false},
      {longStar.c_str(), "kick", 3, false},
      // The kind filter comes before the patterns.
      {"*", "kick.wav", 1, false},
      {"*", "Drums/", 2, false},
      {"*", "Drums/", 5, true},
      {"*", "kick.wav", 6, true},
      // Elements too long for their buffer match nothing; the next element still counts.
      {longestElement.c_str(), longestName.c_str(), 3, true},
      {longElement.c_str(), longName.c_str(), 3, false},
      {longList.c_str(), "x.wav", 3, true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string("patterns '") + c.patterns + "' name '" + c.name + "' kind " +
                 std::to_string(c.kind));
    const bool folder = c.name[std::char_traits<char>::length(c.name) - 1] == '/';
    ProbeRef cursor(c.kind, c.patterns);
    Kelvo::FStat record = Entry(c.name, folder);
    const uint32_t attrib = record.attrib;
    EXPECT_EQ(c.expected, cursor.Matches(&record));
    // Only the dot entries and empty names lose their attributes.
    EXPECT_EQ(attrib, record.attrib);
  }
}

TEST(Matches, DotEntriesAndEmptyNamesFailAndLoseTheirAttributes) {
  for (const char* name : {"./", "../", ""}) {
    for (int kind : {1, 3, 7}) {
      SCOPED_TRACE(std::string("name '") + name + "' kind " + std::to_string(kind));
      ProbeRef cursor(kind, "*");
      Kelvo::FStat record = Entry(name, true);
      EXPECT_FALSE(cursor.Matches(&record));
      EXPECT_EQ(0u, record.attrib);
    }
  }
}

TEST(Matches, NullPatternListAcceptsNothing) {
  ProbeRef cursor(7, nullptr);
  for (const char* name : {"kick.wav", "Drums/"}) {
    SCOPED_TRACE(name);
    Kelvo::FStat record = Entry(name, name[std::char_traits<char>::length(name) - 1] == '/');
    EXPECT_FALSE(cursor.Matches(&record));
  }
}

}  // namespace
