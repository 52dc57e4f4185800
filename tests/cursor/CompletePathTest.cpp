// Relative names across a chain of several nested cursors: the folders in order in front of the
// name, and a path refused whole when the folders alone or with the name do not fit.
#include <gtest/gtest.h>

#include <string>

#include "ProbeRef.h"

namespace {

using KelvoTest::Entry;
using KelvoTest::ProbeRef;

TEST(CompletePath, FoldersOfTheWholeChainInOrder) {
  struct Case {
    const char* what;
    std::string folders[3];
    std::string name;
    bool folder;
    std::string expected;  // empty: refused
  } cases[] = {
      {"three folders and a file",
       {"A/", "VOLUME/", "DEEP/"},
       "KICK.S",
       false,
       "A/VOLUME/DEEP/KICK.S"},
      {"three folders and a folder", {"A/", "B/", "C/"}, "D/", true, "A/B/C/D/"},
      // Short folders and names of several lengths.
      {"sixteen and fifteen",
       {"A/", "VOLUMEXXXX/", "DEE/"},
       "ABCDEFGHIJKL.S/",
       true,
       "A/VOLUMEXXXX/DEE/ABCDEFGHIJKL.S/"},
      {"sixteen and sixteen",
       {"A/", "VOLUMEXXXX/", "DEE/"},
       "ABCDEFGHIJKLMN.S",
       false,
       "A/VOLUMEXXXX/DEE/ABCDEFGHIJKLMN.S"},
      {"seventeen and one", {"A/", "VOLUMEXXXX/", "DEEP/"}, "K", false, "A/VOLUMEXXXX/DEEP/K"},
      {"one-character folders and seven", {"A/", "B/", "C/"}, "KICK1.S", false, "A/B/C/KICK1.S"},
      {"one-character folders and eight", {"A/", "B/", "C/"}, "KICK12.S", false, "A/B/C/KICK12.S"},
      {"path of exactly 1023",
       {std::string(500, 'a') + "/", std::string(400, 'b') + "/", "c/"},
       std::string(1023 - 501 - 401 - 2, 'n'),
       false,
       std::string(500, 'a') + "/" + std::string(400, 'b') + "/c/" + std::string(119, 'n')},
      {"name one too long",
       {std::string(500, 'a') + "/", std::string(400, 'b') + "/", "c/"},
       std::string(120, 'n'),
       false,
       ""},
      {"folders alone too long",
       {std::string(600, 'a') + "/", std::string(600, 'b') + "/", "c/"},
       "n",
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbeRef top(7, "*");
    for (const std::string& folder : c.folders) {
      ASSERT_TRUE(top.PushFileRef(new ProbeRef(7, "*"), folder.c_str()));
    }
    Kelvo::FStat record = Entry(c.name.c_str(), c.folder);
    top.BuildCompletePath(&record);
    EXPECT_EQ(c.expected, record.name);
    if (c.expected.empty()) {
      EXPECT_EQ(0u, record.attrib);
    }
    // Nothing past the path's end is left over from the name that was moved.
    for (size_t i = c.expected.size(); i < sizeof record.name; ++i) {
      ASSERT_EQ('\0', record.name[i]) << "byte " << i;
    }
  }
}

}  // namespace
