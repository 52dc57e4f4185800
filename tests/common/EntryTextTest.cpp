// Measuring, clearing and marking record names: names of several lengths, bytes above 0x7f, and
// a name without a NUL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/EntryText.h"

using namespace Kelvo;

namespace {

// A record whose name is `text` followed by zeros.
FStat RecordOf(const std::string& text) {
  FStat record;
  std::memset(record.name, 0, sizeof record.name);
  std::memcpy(record.name, text.data(), text.size());
  return record;
}

const struct Case {
  const char* what;
  std::string text;
} kCases[] = {
    {"empty", ""},
    {"one", "a"},
    {"seven", "abcdefg"},
    {"eight", "abcdefgh"},
    {"nine", "abcdefghi"},
    {"high bytes before the end", "ab\x80\x81\xff"},
    {"one-bytes around the end", std::string("\x01\x01\x01\x01\x01\x01\x01") + "\x01\x01"},
    {"the longest", std::string(kFStatNameSize - 1, 'n')},
};

TEST(EntryText, NameLength) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const FStat record = RecordOf(c.text);
    EXPECT_EQ(NameLength(record.name), c.text.size());
  }
  FStat full;
  std::memset(full.name, 'x', sizeof full.name);
  EXPECT_EQ(NameLength(full.name), sizeof full.name);
}

TEST(EntryText, ClearNameTextLeavesAllZeros) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FStat record = RecordOf(c.text);
    ClearNameText(record.name);
    const char zeros[kFStatNameSize] = {};
    EXPECT_EQ(std::memcmp(record.name, zeros, sizeof zeros), 0);
  }
}

TEST(EntryText, MarkFolderName) {
  FStat record = RecordOf("abcdefg");
  record.attrib = kAttribFolder;
  MarkFolderName(&record);
  EXPECT_STREQ(record.name, "abcdefg/");
  EXPECT_EQ(record.attrib, kAttribFolder);

  // A folder name with no room for its "/" is refused whole.
  FStat longest = RecordOf(std::string(kFStatNameSize - 1, 'n'));
  longest.attrib = kAttribFolder;
  MarkFolderName(&longest);
  EXPECT_EQ(longest.attrib, 0u);
  EXPECT_EQ(longest.name[0], '\0');

  FStat file = RecordOf("abc");
  MarkFolderName(&file);
  EXPECT_STREQ(file.name, "abc");
}

}  // namespace
