// The tool on damaged discs: every command that walks a disc names each partition header and
// volume directory it cannot read, with the reason, and ends with status 1; what can be read
// is still listed and extracted, and nothing unread passes for an empty folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tool/DamagedDiscs.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolDamagedDisc = ToolTest;

// The lines of `err` that name the unread folders of `image`, and whether every line of `err`
// is one of the expected or one of `others`.
std::vector<std::string> UnreadLines(const DamagedDisc& damaged, const std::string& image) {
  std::vector<std::string> lines;
  for (const auto& unread : damaged.unread) lines.push_back(UnreadLine(image, unread));
  return lines;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ToolDamagedDisc, EveryWalkNamesWhatItCannotRead) {
  for (const DamagedDisc& damaged : DamagedDiscs()) {
    SCOPED_TRACE(damaged.what);
    const auto image = WriteDisc(damaged.disc);
    const std::string& path = image->Path();
    const std::vector<std::string> expected = UnreadLines(damaged, path);

    const ToolResult listed = Run({"ls", "-r", path});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(Lines(listed.out), damaged.listed);
    EXPECT_EQ(Lines(listed.err), expected);

    const ToolResult size = Run({"du", path});
    EXPECT_EQ(size.status, 1);
    EXPECT_EQ(size.out, "");
    for (const std::string& line : expected) EXPECT_TRUE(Holds(Lines(size.err), line)) << line;

    const ToolResult extracted = Run({"extract", "-q", path, "out"});
    EXPECT_EQ(extracted.status, 1);
    for (const std::string& line : expected) {
      EXPECT_TRUE(Holds(Lines(extracted.err), line)) << line << "\n" << extracted.err;
    }
    // What can be read comes out whole; an unread volume is no empty folder on disk.
    EXPECT_EQ(Tree("out"), damaged.readable);
    Remove("out");

    const ToolResult dry = Run({"extract", "-n", "-q", path, "out"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(Lines(dry.err), expected);
    EXPECT_FALSE(Exists("out"));

    const ToolResult info = Run({"info", path});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(Holds(Lines(info.out), "partitions  " + damaged.partitions)) << info.out;
    EXPECT_EQ(Lines(info.err), expected);
  }
}

TEST_F(ToolDamagedDisc, APartitionPastAnUnreadableHeaderIsNotCalledMissing) {
  const std::vector<DamagedDisc> discs = DamagedDiscs();
  const auto cut = std::find_if(discs.begin(), discs.end(), [](const DamagedDisc& d) {
    return std::string(d.what) == "cut to 100,000 bytes";
  });
  ASSERT_NE(cut, discs.end());
  const auto image = WriteDisc(cut->disc);
  ExpectOneErrorLine(Run({"ls", image->Path() + "/B"}), "cannot read the partition header",
                     image->Path() + "/B");
  ExpectOneErrorLine(Run({"ls", image->Path() + "/D/X"}),
                     "cannot be reached: the header of partition B cannot be read",
                     image->Path() + "/D/X");
  // The root lists what it can and names the rest.
  const ToolResult root = Run({"ls", image->Path()});
  EXPECT_EQ(root.out, "A/\n");
  EXPECT_EQ(root.err, "kelvo: cannot read the partition header: " + image->Path() + "/B/\n");
  EXPECT_EQ(root.status, 1);
}

TEST_F(ToolDamagedDisc, AnUnreadableVolumeNamedItselfFailsWithOneLine) {
  const std::vector<DamagedDisc> discs = DamagedDiscs();
  const auto pointer = std::find_if(discs.begin(), discs.end(), [](const DamagedDisc& d) {
    return std::string(d.what) == "volume table entry past the medium";
  });
  ASSERT_NE(pointer, discs.end());
  const auto image = WriteDisc(pointer->disc);
  const std::string volume = image->Path() + "/A/KIT 2";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ls", volume}, {"du", volume}, {"extract", volume, "out"}}) {
    SCOPED_TRACE(args[0]);
    ExpectOneErrorLine(Run(args), "cannot read the volume's directory", volume);
  }
  EXPECT_FALSE(Exists("out"));
}

}  // namespace
}  // namespace KelvoTest
