// kelvo convert into every kind it writes, and back: the same listing, the same bytes; and
// --json of ls, info and drives giving the facts of their text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "discbuilder/ImageWriter.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

using ToolConvert = ToolTest;

TEST_F(ToolConvert, EveryKindReadsBackWithTheSameListingAndBytes) {
  MakeDemoImage("demo.img");
  const ToolResult listing = Run({"ls", "-r", "-l", "demo.img"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  for (const char* kind : {"iso", "bin", "cue", "nrg", "ccd", "mds", "toc", "img"}) {
    SCOPED_TRACE(kind);
    const std::string folder = std::string("k-") + kind;
    Lay(folder, {});
    const std::string target = folder + "/disc." + kind;
    const ToolResult converted = Run({"convert", "demo.img", target});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "");
    EXPECT_EQ(Run({"ls", "-r", "-l", target}).out, listing.out);
    const ToolResult extracted = Run({"extract", "-q", target, folder + "/out"});
    EXPECT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(Tree(folder + "/out"), DemoDiscTree());
    // And back into a plain image: every sector as it was.
    EXPECT_EQ(Run({"convert", target, folder + "/back.img"}).status, 0);
    EXPECT_EQ(Contents(folder + "/back.img"), Contents("demo.img"));
  }
}

TEST_F(ToolConvert, AnAudioTrackAfterTheDataIsNamedAndLeftOut) {
  MakeDemoImage("demo.img");
  const std::string plain = Contents("demo.img");
  KelvoDisc::CueOptions options;
  options.audioSectors = 30;
  KelvoDisc::WriteBinCue(std::vector<uint8_t>(plain.begin(), plain.end()), Path("mixed.cue"),
                         options);
  const ToolResult converted = Run({"convert", "mixed.cue", "data.img"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err,
            "kelvo: the tracks after the data track (30 sectors) are not carried over: "
            "mixed.cue\n");
  EXPECT_EQ(Contents("data.img"), plain);
}

TEST_F(ToolConvert, RefusesUnknownKindsAndExistingTargetsLeavingNothing) {
  MakeDemoImage("demo.img");
  const std::vector<std::string> before = Names();
  const ToolResult unknown = Run({"convert", "demo.img", "disc.zip"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("an image name must end in one of"), std::string::npos) << unknown.err;
  EXPECT_EQ(Names(), before);

  Write("taken.mdf", "mine");
  const ToolResult taken = Run({"convert", "demo.img", "taken.mds"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err, "kelvo: already exists (use -f to replace it): taken.mdf\n");
  EXPECT_EQ(Contents("taken.mdf"), "mine");
  EXPECT_FALSE(Exists("taken.mds"));

  const ToolResult missing = Run({"convert", "none.img", "disc.nrg"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_FALSE(Exists("disc.nrg"));
}

TEST_F(ToolConvert, JsonGivesTheFactsOfTheText) {
  MakeDemoImage("demo.img");
  const ToolResult text = Run({"ls", "-r", "-l", "demo.img"});
  const ToolResult json = Run({"ls", "-r", "--json", "demo.img"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json listing = nlohmann::json::parse(json.out);
  ASSERT_EQ(listing["listings"].size(), 1u);
  EXPECT_EQ(listing["listings"][0]["path"], "demo.img");
  // Every line of the long form, rebuilt from the document.
  std::string rebuilt;
  for (const nlohmann::json& entry : listing["listings"][0]["entries"]) {
    const std::string size =
        entry["size"].is_null() ? "-" : std::to_string(entry["size"].get<int64_t>());
    rebuilt += entry["attributes"].get<std::string>() + " " + size + " " +
               entry["type"].get<std::string>() + " " + entry["name"].get<std::string>() + "\n";
  }
  std::string squeezed;  // the table's lines with single spaces
  for (size_t i = 0; i < text.out.size(); ++i) {
    if (text.out[i] == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
    squeezed += text.out[i];
  }
  EXPECT_EQ(rebuilt, squeezed);

  const ToolResult info = Run({"info", "--json", "demo.img"});
  ASSERT_EQ(info.status, 0) << info.err;
  const nlohmann::json disc = nlohmann::json::parse(info.out);
  EXPECT_EQ(disc["label"], "DEMO DISC");
  EXPECT_EQ(disc["partitionCount"], 2);
  EXPECT_EQ(disc["partitions"][0]["name"], "A");
  EXPECT_EQ(disc["partitions"][0]["volumes"][0]["readable"], true);
  const ToolResult infoText = Run({"info", "demo.img"});
  for (const nlohmann::json& partition : disc["partitions"]) {
    for (const nlohmann::json& volume : partition["volumes"]) {
      for (const nlohmann::json& entry : volume["entries"]) {
        EXPECT_NE(infoText.out.find(entry["name"].get<std::string>()), std::string::npos);
      }
    }
  }

  const ToolResult drives = Run({"--cd", "S=demo.img", "drives", "--json"});
  ASSERT_EQ(drives.status, 0) << drives.err;
  bool found = false;
  const nlohmann::json table = nlohmann::json::parse(drives.out);
  for (const nlohmann::json& drive : table["drives"]) {
    if (drive["drive"] != "S:") continue;
    found = true;
    EXPECT_EQ(drive["samplerDisc"], true);
    EXPECT_EQ(drive["label"], "DEMO DISC");
    EXPECT_EQ(drive["partitions"], 2);
  }
  EXPECT_TRUE(found) << drives.out;
  // Without --json the text stays as it was.
  EXPECT_EQ(Run({"ls", "-r", "-l", "demo.img"}).out, text.out);
}

}  // namespace
}  // namespace KelvoTest
