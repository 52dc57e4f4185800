// One disc written in each image kind the library reads, from the sectors of the plain image
// that kelvo mkdisc made: kelvo ls -r -l and kelvo extract must give the same output from every
// one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discbuilder/FormatWriters.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using KelvoDisc::NrgVersion;
using KelvoDisc::SectorForm;
using Bytes = std::vector<uint8_t>;

struct ImageKind {
  const char* image;  // the file kelvo is given
  std::function<void(const Bytes&, const std::string&)> write;
};

const ImageKind kKinds[] = {
    {"v1.nrg",
     [](const Bytes& b, const std::string& p) { KelvoDisc::WriteNrg(b, p, NrgVersion::V1); }},
    {"v2.nrg",
     [](const Bytes& b, const std::string& p) { KelvoDisc::WriteNrg(b, p, NrgVersion::V2); }},
    {"clone.ccd", [](const Bytes& b, const std::string& p) { KelvoDisc::WriteCloneCd(b, p); }},
    {"alcohol.mds", [](const Bytes& b, const std::string& p) { KelvoDisc::WriteMds(b, p); }},
    {"cooked.toc", [](const Bytes& b, const std::string& p) { KelvoDisc::WriteCdrdaoToc(b, p); }},
    {"raw.toc",
     [](const Bytes& b, const std::string& p) { KelvoDisc::WriteCdrdaoToc(b, p, true); }},
    {"mode1.iso",
     [](const Bytes& b, const std::string& p) {
       KelvoDisc::WriteRawSectorIso(b, p, SectorForm::Mode1Raw);
     }},
    {"form1.iso",
     [](const Bytes& b, const std::string& p) {
       KelvoDisc::WriteRawSectorIso(b, p, SectorForm::Mode2Form1);
     }},
};

using ToolImageKinds = ToolTest;

TEST_F(ToolImageKinds, ListingAndExtractionAreTheSameFromEveryKind) {
  MakeDemoImage("demo.img");
  MakeDemoImage("demo.cue");
  const std::string plain = Contents("demo.img");
  const Bytes sectors(plain.begin(), plain.end());

  const ToolResult listing = Run({"ls", "-r", "-l", "demo.img"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  const ToolResult extracted = Run({"extract", "demo.img", "out-demo.img"});
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  ASSERT_EQ(Tree("out-demo.img"), DemoDiscTree());

  std::vector<std::string> images = {"demo.cue"};
  for (const ImageKind& kind : kKinds) {
    kind.write(sectors, Path(kind.image));
    images.push_back(kind.image);
  }
  for (const std::string& image : images) {
    SCOPED_TRACE(image);
    const ToolResult ls = Run({"ls", "-r", "-l", image});
    EXPECT_EQ(ls.status, 0);
    EXPECT_EQ(ls.err, "");
    EXPECT_EQ(ls.out, listing.out);
    const std::string folder = "out-" + image;
    const ToolResult extract = Run({"extract", image, folder});
    EXPECT_EQ(extract.status, 0);
    EXPECT_EQ(extract.err, "");
    // The plain image's line but for the folder's name.
    std::string expected = extracted.out;
    expected.replace(expected.rfind("out-demo.img"), 12, folder);
    EXPECT_EQ(extract.out, expected);
    EXPECT_EQ(Tree(folder), DemoDiscTree());
  }
}

}  // namespace
}  // namespace KelvoTest
