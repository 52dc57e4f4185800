// kelvo mkdisc writing each image kind its extension names, with the files beside it that the
// kind needs, and refusing names of no kind; -f replacing an image whole; the library's
// temporaries in the disc's folder passed over; the bar on a terminal only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolMkdiscKinds = ToolTest;

TEST_F(ToolMkdiscKinds, EveryExtensionGivesItsKindAndReadsBack) {
  MakeDemoImage("demo.img");
  const ToolResult listing = Run({"ls", "-r", "-l", "demo.img"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::string plain = Contents("demo.img");
  const struct {
    const char* image;
    std::vector<std::string> written;  // every file the image is made of
  } cases[] = {
      {"x.img", {"x.img"}},
      {"x.iso", {"x.iso"}},
      {"x.bin", {"x.bin"}},
      {"x.cue", {"x.bin", "x.cue"}},
      {"x.nrg", {"x.nrg"}},
      {"X.NRG", {"X.NRG"}},
      {"x.ccd", {"x.ccd", "x.img", "x.sub"}},
      {"x.mds", {"x.mdf", "x.mds"}},
      {"x.toc", {"x.bin", "x.toc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    Lay("k", {});
    const std::string image = std::string("k/") + c.image;
    const ToolResult made = Run({"mkdisc", "-l", "DEMO DISC", "disc", image});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "wrote " + image + ": 2 partitions, 3 volumes, 6 files (99593 bytes)\n");
    EXPECT_EQ(made.err, "");
    std::vector<std::string> names;
    for (const auto& entry : Tree("k")) names.push_back(entry.first);
    EXPECT_EQ(names, c.written);
    // Only a plain image holds the sectors as they stand.
    EXPECT_EQ(Contents(image) == plain, std::string(c.image).find(".i") != std::string::npos);
    const ToolResult ls = Run({"ls", "-r", "-l", image});
    EXPECT_EQ(ls.status, 0) << ls.err;
    EXPECT_EQ(ls.out, listing.out);
    ASSERT_EQ(Run({"extract", "-q", image, "out"}).status, 0);
    EXPECT_EQ(Tree("out"), DemoDiscTree());
    Remove("out");
    Remove("k");
  }
}

TEST_F(ToolMkdiscKinds, ANameOfNoImageKindIsAUsageError) {
  Lay("disc", DemoDiscTree());
  for (const char* image : {"x", "x.wav", "x.mdf", "x.sub", "x.img.part"}) {
    SCOPED_TRACE(image);
    ExpectOneErrorLine(Run({"mkdisc", "disc", image}),
                       "an image name must end in one of .img, .iso, .bin, .cue, .nrg, .ccd, "
                       ".mds, .toc",
                       image, 2);
    EXPECT_EQ(Names(), std::vector<std::string>{"disc"});
  }
}

TEST_F(ToolMkdiscKinds, DashFReplacesTheImageAndEveryFileOfIt) {
  Lay("disc", DemoDiscTree());
  Write("x.img", "old image");
  Write("x.cue", "old sheet");
  Write("x.bin", "old sectors");
  ASSERT_EQ(chmod(Path("x.bin").c_str(), 0640), 0);
  for (const char* image : {"x.img", "x.cue"}) {
    SCOPED_TRACE(image);
    const ToolResult made = Run({"mkdisc", "-q", "-f", "disc", image});
    EXPECT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(Run({"extract", "-q", image, "out"}).status, 0);
    EXPECT_EQ(Tree("out"), DemoDiscTree());
    Remove("out");
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"disc", "x.bin", "x.cue", "x.img"}));
  // A replaced file keeps its permission bits.
  struct stat status;
  ASSERT_EQ(stat(Path("x.bin").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);

  // What -f cannot replace is refused, and the image stays as it was.
  const std::string before = Contents("x.img");
  Lay("x.sub", {});
  ExpectOneErrorLine(Run({"mkdisc", "-f", "disc", "x.ccd"}), "a folder, not an image file",
                     "x.sub");
  EXPECT_EQ(Contents("x.img"), before);
  EXPECT_FALSE(Exists("x.ccd"));
  // A read-only image is kept, whatever the privileges.
  ASSERT_EQ(chmod(Path("x.img").c_str(), 0444), 0);
  ExpectOneErrorLine(Run({"mkdisc", "-f", "disc", "x.img"}), "cannot write x.img",
                     "Permission denied");
  EXPECT_EQ(Contents("x.img"), before);
}

TEST_F(ToolMkdiscKinds, TemporariesOfTheLibraryInTheFolderArePassedOver) {
  Lay("disc", DemoDiscTree());
  // What a killed extraction into the folder leaves.
  Write("disc/A/KIT 1/.kelvo-0123456789abcdef.part", "half a sample");
  Write("disc/.kelvo-fedcba9876543210.part", "");
  ASSERT_EQ(Run({"mkdisc", "-q", "disc", "x.img"}).status, 0);
  ASSERT_EQ(Run({"extract", "-q", "x.img", "out"}).status, 0);
  EXPECT_EQ(Tree("out"), DemoDiscTree());
}

TEST_F(ToolMkdiscKinds, ABarOnATerminalOnly) {
  if (system("script -qec true /dev/null >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "script(1) cannot make a pseudo-terminal here";
  }
  Lay("disc", DemoDiscTree());
  const ToolResult shown = RunOnTerminal({"mkdisc", "disc", "x.cue"});
  EXPECT_EQ(shown.status, 0) << shown.out;
  EXPECT_NE(shown.out.find("\r100% [########################] "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("wrote x.cue: "), std::string::npos) << shown.out;
  const ToolResult quiet = RunOnTerminal({"-q", "mkdisc", "-f", "disc", "x.cue"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  const ToolResult piped = Run({"mkdisc", "-f", "disc", "x.cue"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace KelvoTest
