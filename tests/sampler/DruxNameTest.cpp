// Name decoding, the type filter of pattern lists, and the partition header's validity test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kelvo/DruxFile.h"
#include "kelvo/FSDrux.h"
#include "sampler/DruxName.h"

using namespace Kelvo;

namespace {

std::string Field(const char* name) { return std::string(name, kDruxNameLength); }

}  // namespace

TEST(DecodeDruxName, Cases) {
  struct Case {
    const char* what;
    unsigned char bytes[kDruxNameLength];
    const char* expected;  // the whole 12-byte field after decoding
  } cases[] = {
      {"padded name", {29, 11, 23, 26, 22, 15, 10, 1, 10, 10, 10, 10}, "SAMPLE 1\0\0\0\0"},
      {"twelve characters", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, "ABCDEFGHIJKL"},
      {"symbols", {37, 38, 39, 40, 0, 9, 10, 10, 10, 10, 10, 10}, "#+-.09\0\0\0\0\0\0"},
      {"all spaces", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, "\0\0\0\0\0\0\0\0\0\0\0\0"},
      {"one character",
       {11, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
       "A\0\0\0\0\0\0\0\0\0\0\0"},
      {"last character eighth",
       {11, 10, 10, 10, 10, 10, 10, 12, 10, 10, 10, 10},
       "A      B\0\0\0\0"},
      {"last character ninth", {11, 10, 10, 10, 10, 10, 10, 10, 12, 10, 10, 10}, "A       B\0\0\0"},
      {"only the last character", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 12}, "           B"},
      {"bytes outside the alphabet",
       {41, 255, 11, 128, 10, 10, 10, 10, 10, 10, 10, 41},
       "??A?       ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[kDruxNameLength];
    std::memcpy(name, c.bytes, sizeof name);
    DecodeDruxName(name);
    EXPECT_EQ(Field(name), Field(c.expected));
  }
}

// Decoding into a record's name writes the characters, then zeros over the rest of the 12
// bytes, and never a 13th byte.
TEST(DecodeDruxNameInto, ZerosTheFieldAndNoMore) {
  const struct Case {
    const char* what;
    unsigned char bytes[kDruxNameLength];
    size_t length;
    const char* text;
  } cases[] = {
      {"short", {11, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 2, "AB"},
      {"inner space", {11, 10, 12, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 3, "A B"},
      {"eight", {1, 2, 3, 4, 5, 6, 7, 8, 10, 10, 10, 10}, 8, "12345678"},
      {"nine", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}, 9, "123456789"},
      {"twelve", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, 12, "ABCDEFGHIJKL"},
      {"blank", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 0, ""},
      {"outside the alphabet", {200, 41, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 2, "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[kDruxNameLength + 2];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(DecodeDruxNameInto(c.bytes, out), c.length);
    std::string expected(c.text);
    expected.resize(kDruxNameLength, '\0');
    expected += "xx";
    EXPECT_EQ(std::string(out, sizeof out), expected);
  }
}

// The tail goes right behind the name's characters, then one NUL; no byte after it is written.
TEST(DecodeDruxNameWithTail, TailBehindTheName) {
  const struct Case {
    const char* what;
    unsigned char bytes[kDruxNameLength];
    const char* tail;
    const char* expected;
  } cases[] = {
      {"blank name", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, "/", "/"},
      {"six and two", {1, 2, 3, 4, 5, 6, 10, 10, 10, 10, 10, 10}, ".S", "123456.S"},
      {"seven and two", {1, 2, 3, 4, 5, 6, 7, 10, 10, 10, 10, 10}, ".P", "1234567.P"},
      {"eight and two", {1, 2, 3, 4, 5, 6, 7, 8, 10, 10, 10, 10}, ".S", "12345678.S"},
      {"twelve and one", {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}, "/", "ABCDEFGHIJKL/"},
      {"twelve and four",
       {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
       ".ABC",
       "ABCDEFGHIJKL.ABC"},
      {"five and four", {1, 2, 3, 4, 5, 10, 10, 10, 10, 10, 10, 10}, "WXYZ", "12345WXYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[kDruxNameLength + 6];
    std::memset(out, 'x', sizeof out);
    const size_t tailLength = std::strlen(c.tail);
    EXPECT_EQ(DecodeDruxNameWithTail(c.bytes, c.tail, tailLength, out), std::strlen(c.expected));
    std::string expected(c.expected);
    expected += '\0';
    expected.resize(sizeof out, 'x');
    EXPECT_EQ(std::string(out, sizeof out), expected);
  }
}

TEST(DecodeDruxName, AlphabetHasFortyOneCharacters) {
  EXPECT_EQ(std::strlen(kDruxAlphabet), 41u);
  EXPECT_EQ(kDruxAlphabet[10], ' ');
  EXPECT_EQ(kDruxAlphabet[11], 'A');
  EXPECT_EQ(kDruxAlphabet[40], '.');
}

TEST(DruxTypeFilter, Parse) {
  struct Case {
    const char* patterns;
    bool program, sample, kindE, kindD;
  } cases[] = {
      {"*.S", false, true, false, false},
      {"*.s;*.P", true, true, false, false},
      {"*", true, true, true, true},
      {"S", false, true, false, false},
      {"p", true, false, false, false},
      {"E;d", false, false, true, true},
      {"*.*", false, false, false, false},
      {"*.wav", false, false, false, false},
      {"kick.e", false, false, true, false},
      {"a.b.S", false, false, false, false},  // the character after the first dot counts
      {"", false, false, false, false},
      {";;*.S;", false, true, false, false},
      {"*.", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patterns);
    DruxTypeFilter filter{true, true, true, true};
    filter.Parse(c.patterns);
    EXPECT_EQ(filter.program, c.program);
    EXPECT_EQ(filter.sample, c.sample);
    EXPECT_EQ(filter.kindE, c.kindE);
    EXPECT_EQ(filter.kindD, c.kindD);
  }
}

TEST(DruxTypeFilter, NullSelectsNothing) {
  DruxTypeFilter filter{true, true, true, true};
  filter.Parse(nullptr);
  EXPECT_FALSE(filter.program || filter.sample || filter.kindE || filter.kindD);
}

TEST(DruxTypeFilter, ElementLongerThanNinetyNineIsRefused) {
  const std::string atLimit = std::string(96, 'x') + ".S";   // 98 characters
  const std::string tooLong = std::string(98, 'x') + ".S";   // 100 characters
  const std::string justOver = std::string(97, 'x') + ".S";  // 99 characters
  DruxTypeFilter filter;
  filter.Parse(atLimit.c_str());
  EXPECT_TRUE(filter.sample);
  filter.Parse(justOver.c_str());
  EXPECT_TRUE(filter.sample);
  filter.Parse(tooLong.c_str());
  EXPECT_FALSE(filter.sample);
  // The elements around a refused one still count.
  filter.Parse((tooLong + ";*.P").c_str());
  EXPECT_TRUE(filter.program);
  EXPECT_FALSE(filter.sample);
}

TEST(FSDruxPart, ConstructedZeroAndPassCheck) {
  FSDruxPart part;
  EXPECT_EQ(part.startSector, 0);
  for (uint8_t byte : part.header) ASSERT_EQ(byte, 0);
  EXPECT_FALSE(part.PassCheck());
  const uint16_t words[3] = {0, 3333, 6666};
  std::memcpy(part.header + 2, words, sizeof words);  // little-endian host
  EXPECT_TRUE(part.PassCheck());
  part.header[6] ^= 1;
  EXPECT_FALSE(part.PassCheck());
}

TEST(FSDruxPart, VolumeOutsideTableIsZero) {
  FSDruxPart part;
  std::memset(part.header, 0x5A, sizeof part.header);
  EXPECT_EQ(part.Volume(99).bytes[0], 0x5A);
  for (int index : {-1, 100}) {
    SCOPED_TRACE(index);
    const FSDruxPartEntry entry = part.Volume(index);
    for (uint8_t byte : entry.bytes) ASSERT_EQ(byte, 0);
  }
}
