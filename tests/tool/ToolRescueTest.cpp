// kelvo check and kelvo extract --salvage on damaged discs built by the disc builder. Sectors
// that cannot be read come from the image file itself: a pread preloaded into the program
// fails them, so the library meets them on its real read path, without root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/DamagedMedium.h"
#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

constexpr uint32_t kSector = 2048;

// The environment of the runs in its scope: the preloaded pread, failing `sectors` of the
// file with inode `inode`.
class BadSectorRuns {
 public:
  BadSectorRuns(ino_t inode, const std::set<uint32_t>& sectors) {
    std::string bad = std::to_string(inode);
    for (uint32_t sector : sectors) bad += ":" + std::to_string(sector);
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan != nullptr) m_asan = asan;
    // The preloaded library comes before the sanitizer's runtime in a sanitized build.
    setenv("ASAN_OPTIONS",
           (m_asan + (m_asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", KELVO_BAD_SECTORS_PRELOAD, 1);
    setenv("KELVO_BAD_SECTORS", bad.c_str(), 1);
  }
  ~BadSectorRuns() {
    unsetenv("LD_PRELOAD");
    unsetenv("KELVO_BAD_SECTORS");
    if (m_asan.empty()) {
      unsetenv("ASAN_OPTIONS");
    } else {
      setenv("ASAN_OPTIONS", m_asan.c_str(), 1);
    }
  }
  BadSectorRuns(const BadSectorRuns&) = delete;
  BadSectorRuns& operator=(const BadSectorRuns&) = delete;

 private:
  std::string m_asan;
};

const char* const kNames[] = {"A/DRUMS/KICK.S", "A/DRUMS/SNARE.S", "A/DRUMS/KIT.P", "A/LONG/PAD.S",
                              "B/PIANO/C3.S"};

KelvoDisc::File& FileOf(KelvoDisc::Disc& disc, int index) {
  static const int where[][3] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 1, 0}, {1, 0, 0}};
  return disc.partitions[size_t(where[index][0])]
      .volumes[size_t(where[index][1])]
      .files[size_t(where[index][2])];
}

uint32_t SectorOf(const KelvoDisc::Image& image, int index, uint32_t byte) {
  return uint32_t(image.FileByteOffset(image.files[size_t(index)], byte) / kSector);
}

struct Lost {
  int file;
  uint64_t first;
  uint64_t last;
};

struct DamageCase {
  const char* what;
  std::function<void(KelvoDisc::Disc*)> damage;  // changes the description
  std::function<std::set<uint32_t>(const KelvoDisc::Image&)> bad;
  std::vector<std::string> lines;  // each problem line holds one of these, in order
  std::vector<Lost> lost;          // the damaged files and their lost bytes
  int volumesUnreadable;
};

// A sector of partition A that no structure and no file uses.
uint32_t UnusedSector(const KelvoDisc::Image& image) {
  std::set<uint32_t> used = {0, 3};  // the header and the label's block
  for (const KelvoDisc::FilePlacement& file : image.files) {
    if (file.partition == 0) used.insert(file.blocks.begin(), file.blocks.end());
  }
  used.insert(image.directoryBlocks[0]);
  used.insert(image.directoryBlocks[1]);
  uint32_t block = 1;
  while (used.count(block) > 0) ++block;
  return 4 * block + 1;
}

std::vector<DamageCase> Cases() {
  const auto none = [](const KelvoDisc::Image&) { return std::set<uint32_t>{}; };
  const auto keep = [](KelvoDisc::Disc*) {};
  return {
      {"healthy", keep, none, {}, {}, 0},
      {"bad sector in unused space",
       keep,
       [](const KelvoDisc::Image& image) { return std::set<uint32_t>{UnusedSector(image)}; },
       {},
       {},
       0},
      {"bad sector inside a file",
       keep,
       [](const KelvoDisc::Image& image) {
         return std::set<uint32_t>{SectorOf(image, kKick, 10000)};
       },
       {"A/DRUMS/KICK.S: sector "},
       {{kKick, 8192, 10239}},
       0},
      {"bad sector at the end of a file",
       keep,
       [](const KelvoDisc::Image& image) {
         return std::set<uint32_t>{SectorOf(image, kSnare, 16483)};
       },
       {"A/DRUMS/SNARE.S: sector "},
       {{kSnare, 16384, 16483}},
       0},
      {"bad sector in a directory",
       keep,
       [](const KelvoDisc::Image& image) {
         return std::set<uint32_t>{image.partitionStarts[1] + 4 * image.directoryBlocks[2]};
       },
       {"directory of B/PIANO: sector "},
       {},
       1},
      {"bad sector in a chain table",
       keep,
       [](const KelvoDisc::Image&) { return std::set<uint32_t>{1}; },
       {"chain table of partition A: sector 1 cannot be read",
        "A/LONG/PAD.S: chain runs short of the size after"},
       {},
       0},
      {"chain that loops",
       [](KelvoDisc::Disc* disc) {
         FileOf(*disc, kKick).chain = KelvoDisc::Chain::Cycle;
         FileOf(*disc, kKick).sizeField = 6 * 8192;
       },
       none,
       {"A/DRUMS/KICK.S: chain runs short of the size after 4 of 6 blocks: it loops"},
       {{kKick, 4 * 8192, 6 * 8192 - 1}},
       0},
      {"chain that leaves the partition",
       [](KelvoDisc::Disc* disc) {
         FileOf(*disc, kKick).chain = KelvoDisc::Chain::OutsidePartition;
       },
       none,
       {"A/DRUMS/KICK.S: chain runs short of the size after 1 of 4 blocks: it leaves"},
       {{kKick, 8192, 29999}},
       0},
      {"size beyond the chain",
       [](KelvoDisc::Disc* disc) { FileOf(*disc, kC3).sizeField = 40 * 8192; },
       none,
       {"B/PIANO/C3.S: chain runs short of the size after"},
       {{kC3, 0, 0}},
       0},
      {"two files sharing a block",
       [](KelvoDisc::Disc* disc) {
         KelvoDisc::File shared("TWIN", 'S', PatternBytes(100, 9));
         shared.firstBlockField = 0;  // set below, once the layout is known
         disc->partitions[1].volumes[0].files.push_back(shared);
       },
       none,
       {"B/PIANO/TWIN.S: uses the sectors of B/PIANO/C3.S"},
       {},
       0},
      {"duplicate names",
       [](KelvoDisc::Disc* disc) {
         disc->partitions[1].volumes[0].files.push_back(
             KelvoDisc::File("C3", 'S', PatternBytes(100, 9)));
       },
       none,
       {"B/PIANO/C3.S: duplicate name (directory entries 0 and 1)"},
       {},
       0},
      {"partition beyond the medium",
       [](KelvoDisc::Disc* disc) {
         disc->partitions[1].sizeBlocks = 60;
         // Near the directory, clear of the 30 blocks cut off the end.
         FileOf(*disc, kC3).chain = KelvoDisc::Chain::Sequential;
       },
       none,
       {"partition B: 60 blocks from sector", "run past the end of the medium"},
       {},
       0},
  };
}

class ToolRescue : public ToolTest {
 protected:
  // Builds the case's disc as disc.img and fails its bad sectors.
  void Make(const DamageCase& c) {
    m_disc = RescueDisc();
    c.damage(&m_disc);
    m_image = KelvoDisc::Build(m_disc);
    if (std::string(c.what) == "two files sharing a block") {
      // TWIN's first block is C3's: written into its directory entry after layout.
      const uint32_t dir =
          m_image.partitionStarts[1] * kSector + m_image.directoryBlocks[2] * 8192 + 24 * 1 + 20;
      const uint16_t c3 = m_image.files[kC3].blocks[0];
      m_image.bytes[dir] = uint8_t(c3);
      m_image.bytes[dir + 1] = uint8_t(c3 >> 8);
    }
    if (std::string(c.what) == "partition beyond the medium") {
      m_image.bytes.resize(m_image.bytes.size() - 30 * 8192);
    }
    Write("disc.img", std::string(m_image.bytes.begin(), m_image.bytes.end()));
    struct stat status;
    ASSERT_EQ(::stat(Path("disc.img").c_str(), &status), 0);
    m_inode = status.st_ino;
    m_bad = c.bad(m_image);
  }

  // Runs the program on the case's disc, its bad sectors failing.
  int RunIn(const std::vector<std::string>& args, std::string* out, std::string* err) {
    BadSectorRuns bad(m_inode, m_bad);
    const ToolResult result = Run(args);
    *out = result.out;
    *err = result.err;
    return result.status;
  }

  // The bytes a case's file has, as long as its size field says, lost ranges as zeros.
  std::string Expected(const std::vector<Lost>& lostRanges, int index) {
    const KelvoDisc::File& file = FileOf(m_disc, index);
    std::string bytes(file.data.begin(), file.data.end());
    bytes.resize(file.sizeField.value_or(uint32_t(bytes.size())), '\0');
    for (const Lost& lost : lostRanges) {
      if (lost.file != index) continue;
      for (uint64_t i = lost.first; i <= lost.last && i < bytes.size(); ++i) bytes[i] = '\0';
    }
    return bytes;
  }

  KelvoDisc::Disc m_disc;
  KelvoDisc::Image m_image;
  ino_t m_inode = 0;
  std::set<uint32_t> m_bad;
};

// The lost ranges a case expects, with those that depend on the layout filled in.
std::vector<Lost> LostOf(const DamageCase& c, const KelvoDisc::Image& image,
                         KelvoDisc::Disc& disc) {
  if (std::string(c.what) == "size beyond the chain") return {{kC3, 3 * 8192, 40 * 8192 - 1}};
  if (std::string(c.what) != "bad sector in a chain table") return c.lost;
  // Chain entries of blocks below 123 lie in the header sector, the others in sector 1: a
  // file of partition A is followed up to the first block whose entry is lost.
  std::vector<Lost> lost;
  for (int index : {kKick, kSnare, kKit, kPad}) {
    const std::vector<uint16_t>& blocks = image.files[size_t(index)].blocks;
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
      if (blocks[i] < 123) continue;
      lost.push_back({index, (i + 1) * 8192, FileOf(disc, index).data.size() - 1});
      break;
    }
  }
  return lost;
}

TEST_F(ToolRescue, CheckReportsEachProblemAndTheBytesLost) {
  for (const DamageCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Make(c);
    const std::vector<Lost> lost = LostOf(c, m_image, m_disc);
    std::string out, err;
    const int status = RunIn({"check", "disc.img"}, &out, &err);
    const bool whole = c.lines.empty();
    EXPECT_EQ(status, whole ? 0 : 1) << out << err;
    EXPECT_EQ(err, "");
    // Problem lines come first, before the empty line of the summary.
    const size_t summary = out.find("files whole: ");
    ASSERT_NE(summary, std::string::npos) << out;
    const std::string problems = out.substr(0, summary);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = problems.find(line, at);
      EXPECT_NE(found, std::string::npos) << "no line with \"" << line << "\" in\n" << out;
      if (found != std::string::npos) at = found;
    }
    if (whole) {
      EXPECT_EQ(problems, "");
    }
    // The summary: each damaged file with exactly the bytes of its bad sectors.
    std::string damaged;
    for (const Lost& each : lost) {
      damaged += "  " + std::string(kNames[each.file]) + ": bytes " + std::to_string(each.first) +
                 "-" + std::to_string(each.last) + " lost\n";
    }
    EXPECT_NE(out.find("files damaged: " + std::to_string(lost.size()) + "\n" + damaged +
                       "volumes unreadable: " + std::to_string(c.volumesUnreadable) + "\n"),
              std::string::npos)
        << out;

    // The same facts as one JSON document.
    ASSERT_EQ(RunIn({"check", "--json", "disc.img"}, &out, &err), status);
    const nlohmann::json document = nlohmann::json::parse(out);
    EXPECT_EQ(document["whole"], whole);
    EXPECT_EQ(document["filesDamaged"].size(), lost.size());
    for (size_t i = 0; i < lost.size() && i < document["filesDamaged"].size(); ++i) {
      EXPECT_EQ(document["filesDamaged"][i]["name"], kNames[lost[i].file]);
      EXPECT_EQ(document["filesDamaged"][i]["lost"][0][0], lost[i].first);
      EXPECT_EQ(document["filesDamaged"][i]["lost"][0][1], lost[i].last);
    }
    EXPECT_EQ(document["volumesUnreadable"].size(), size_t(c.volumesUnreadable));
  }
}

TEST_F(ToolRescue, SalvageWritesTheReadableBytesAndNamesWhatWasLost) {
  for (const DamageCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    Make(c);
    const std::vector<Lost> expected = LostOf(c, m_image, m_disc);
    // The files whose sectors fail; a damaged chain is the reader's to follow.
    if (expected.size() != 1 || m_bad.empty()) continue;
    const int index = expected[0].file;
    const std::string name = kNames[index];
    const std::string source = "disc.img/" + name;
    std::string out, err;
    // Without --salvage the file is not written.
    EXPECT_EQ(RunIn({"extract", "-q", source, "plain"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot extract"), std::string::npos) << err;
    const std::string leaf = name.substr(name.rfind('/') + 1);
    EXPECT_FALSE(Exists("plain/" + leaf));

    EXPECT_EQ(RunIn({"extract", "-q", "--salvage", "--report", "report.txt", source, "saved"}, &out,
                    &err),
              1);
    const std::string ranges =
        std::to_string(expected[0].first) + "-" + std::to_string(expected[0].last);
    EXPECT_EQ(err, "kelvo: salvaged with bytes " + ranges + " lost (zeros): " + source + "\n");
    EXPECT_EQ(Contents("report.txt"), source + ": bytes " + ranges + " lost\n");
    const std::string saved = Contents("saved/" + leaf);
    const std::string want = Expected(expected, index);
    EXPECT_EQ(saved.size(), want.size());
    EXPECT_EQ(
        std::mismatch(saved.begin(), saved.end(), want.begin(), want.end()).first - saved.begin(),
        std::ptrdiff_t(std::min(saved.size(), want.size())))
        << "the first byte that differs";
    // Nothing is left beside it.
    EXPECT_EQ(Tree("saved").size(), 1u);
    Remove("saved");
    Remove("plain");
    Remove("report.txt");
  }
}

// A ddrescue map of the case's disc with sector `bad` bad and every other one good.
std::string MapWithBadSector(uint32_t bad, uint64_t sectors) {
  char map[256];
  std::snprintf(map, sizeof map,
                "# Mapfile\n0x0 + 1\n0x0 0x%llx +\n0x%llx 0x800 -\n0x%llx 0x%llx +\n",
                static_cast<unsigned long long>(uint64_t(bad) * kSector),
                static_cast<unsigned long long>(uint64_t(bad) * kSector),
                static_cast<unsigned long long>(uint64_t(bad + 1) * kSector),
                static_cast<unsigned long long>((sectors - bad - 1) * kSector));
  return map;
}

TEST_F(ToolRescue, CheckTakesTheMapsBadSectorsAsLost) {
  Make(Cases()[0]);
  const uint32_t sector = SectorOf(m_image, kC3, 4096);
  Write("disc.map", MapWithBadSector(sector, m_image.SectorCount()));
  std::string out, err;
  EXPECT_EQ(RunIn({"check", "disc.img", "--map", "disc.map"}, &out, &err), 1);
  EXPECT_NE(out.find("B/PIANO/C3.S: sector " + std::to_string(sector) + " not good in the map"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  B/PIANO/C3.S: bytes 4096-6143 lost\n"), std::string::npos) << out;
}

// An image whose map says a sector was not copied: what the image holds there is no byte of
// the disc, so the file is not whole, and a salvage puts zeros there.
TEST_F(ToolRescue, ExtractTakesTheMapsBadSectorsAsLost) {
  Make(Cases()[0]);
  const uint32_t sector = SectorOf(m_image, kC3, 4096);
  Write("disc.map", MapWithBadSector(sector, m_image.SectorCount()));
  std::string out, err;
  EXPECT_EQ(RunIn({"extract", "-q", "--map", "disc.map", "disc.img", "plain"}, &out, &err), 1);
  EXPECT_EQ(err, "kelvo: not extracted: bytes 4096-6143 lost in the map: disc.img/B/PIANO/C3.S\n");
  EXPECT_FALSE(Exists("plain/B/PIANO/C3.S"));
  EXPECT_TRUE(Exists("plain/A/DRUMS/KICK.S"));

  EXPECT_EQ(
      RunIn({"extract", "-q", "--salvage", "--map", "disc.map", "disc.img", "saved"}, &out, &err),
      1);
  EXPECT_EQ(err, "kelvo: salvaged with bytes 4096-6143 lost (zeros): disc.img/B/PIANO/C3.S\n");
  const std::string saved = Contents("saved/B/PIANO/C3.S");
  const std::string want = Expected({{kC3, 4096, 6143}}, kC3);
  EXPECT_EQ(saved.size(), want.size());
  EXPECT_TRUE(saved == want) << "the salvaged bytes differ";

  const ToolResult wrong = Run({"extract", "--map", "disc.map", Path(), "out"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("a map belongs to a disc"), std::string::npos) << wrong.err;
}

// Of two samples of one name, the second is C3~2.S: salvaged, it is that one, not the first.
TEST_F(ToolRescue, SalvageFindsTheHolderARepeatedNameNames) {
  DamageCase c = Cases()[0];
  c.damage = [](KelvoDisc::Disc* disc) {
    disc->partitions[1].volumes[0].files.push_back(
        KelvoDisc::File("C3", 'S', PatternBytes(9000, 7)));
  };
  Make(c);
  const KelvoDisc::FilePlacement& second = m_image.files.back();
  m_bad = {uint32_t(m_image.FileByteOffset(second, 2048) / kSector)};
  std::string out, err;
  EXPECT_EQ(RunIn({"extract", "-q", "--salvage", "disc.img/B/PIANO", "saved"}, &out, &err), 1);
  EXPECT_EQ(err, "kelvo: salvaged with bytes 2048-4095 lost (zeros): disc.img/B/PIANO/C3~2.S\n");
  const std::vector<uint8_t>& data = m_disc.partitions[1].volumes[0].files[1].data;
  std::string want(data.begin(), data.end());
  std::fill(want.begin() + 2048, want.begin() + 4096, '\0');
  EXPECT_TRUE(Contents("saved/C3~2.S") == want) << "not the second C3, or not its bytes";
  const std::vector<uint8_t>& first = FileOf(m_disc, kC3).data;
  EXPECT_TRUE(Contents("saved/C3.S") == std::string(first.begin(), first.end()));
}

TEST_F(ToolRescue, ConvertRefusesADiscWithSectorsItCannotReadLeavingNothing) {
  Make(Cases()[2]);  // a bad sector inside KICK
  std::string out, err;
  EXPECT_EQ(RunIn({"convert", "disc.img", "copy.nrg"}, &out, &err), 1);
  EXPECT_EQ(err, "kelvo: sector " + std::to_string(*m_bad.begin()) +
                     " cannot be read (kelvo image copies a damaged disc): disc.img\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"disc.img"});
}

// The same check through the real drive path: a block device whose sector fails.
TEST_F(ToolRescue, CheckReadsADamagedDriveThroughItsDevice) {
  Make(Cases()[0]);
  DamagedMedium medium(m_image.bytes);
  if (!medium.Ready()) GTEST_SKIP() << medium.Why();
  const uint32_t bad = SectorOf(m_image, kSnare, 9000);
  medium.FailSector(bad);
  const ToolResult result = Run({"check", medium.Device()});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.out.find("A/DRUMS/SNARE.S: sector " + std::to_string(bad) + " cannot be read"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  A/DRUMS/SNARE.S: bytes 8192-10239 lost\n"), std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace KelvoTest
