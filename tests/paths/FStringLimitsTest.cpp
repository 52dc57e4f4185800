// Bounds of the working texts: a text that does not fit, before or after conversion, gives the
// empty path and is never truncated.
#include <gtest/gtest.h>

#include <string>

#include "PathTestText.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FString;

// `prefix` followed by enough `fill` characters to make `length` characters in all.
std::string Padded(const std::string& prefix, size_t length, char fill = 'a') {
  return prefix + std::string(length - prefix.size(), fill);
}

struct LimitCase {
  const char* description;
  std::string text;
  bool hostSyntax;
  bool accepted;
  const char* drive;  // when accepted
  size_t fileLength;  // when accepted
};

TEST(FStringLimits, TextsThatDoNotFitGiveTheEmptyPath) {
  const LimitCase cases[] = {
      {"internal, 510", Padded("/C/", 510), false, true, "C", 507},
      {"internal, 511", Padded("/C/", 511), false, true, "C", 508},
      {"internal, 512", Padded("/C/", 512), false, false, nullptr, 0},
      {"internal, huge", Padded("/C/", 1 << 20), false, false, nullptr, 0},
      // Mac syntax gains a leading "/".
      {"Mac growing to 511", Padded("Studio:", 510), false, true, "Studio", 503},
      {"Mac growing to 512", Padded("Studio:", 511), false, false, nullptr, 0},
      // The DOS-style sampler short form gains seven characters.
      {"sampler DOS style growing to 511", Padded("DA:", 504), false, true, "DRUX_D", 501},
      {"sampler DOS style growing to 512", Padded("DA:", 505), false, false, nullptr, 0},
      // Its separator runs collapse before the bound applies.
      {"sampler DOS style collapsing under 511", Padded("DA:", 508, '\\') + "x", false, true,
       "DRUX_D", 1},
      // The Mac-style sampler short form gains two.
      {"sampler Mac style growing to 511", Padded("DRUXD:A:", 509), false, true, "DRUX_D", 501},
      {"sampler Mac style growing to 512", Padded("DRUXD:A:", 510), false, false, nullptr, 0},
      // Colon runs outgrow even the conversion's own buffer.
      {"colon runs", Padded("HD:x", 400, ':'), false, false, nullptr, 0},
      // Windows syntax never grows, so 511 characters still fit.
      {"Windows, 511", Padded("C:\\", 511), false, true, "C", 508},
      // Set_OS accepts 1023 characters, then Set's bound applies to what they collapse to.
      {"host, 1023 collapsing", Padded("C:", 1013, '\\') + "Kick.wav.x", true, true, "C", 8},
      {"host, 1024 collapsing", Padded("C:", 1014, '\\') + "Kick.wav.x", true, false, nullptr, 0},
      {"host, 1023 not collapsing", Padded("C:\\", 1023), true, false, nullptr, 0},
      {"host, huge", Padded("C:\\", 1 << 20), true, false, nullptr, 0},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.description);
    FString path("/E/previous/value");
    if (c.hostSyntax) {
      path.Set_OS(c.text.c_str());
    } else {
      path.Set(c.text.c_str());
    }
    if (!c.accepted) {
      EXPECT_EQ(PathTest::Path(path), PathTest::kNull);
      continue;
    }
    EXPECT_EQ(PathTest::Text(path.GetDrive()), c.drive);
    ASSERT_NE(path.GetFile(), nullptr);
    EXPECT_EQ(std::string(path.GetFile()).size(), c.fileLength);
  }
}

}  // namespace
