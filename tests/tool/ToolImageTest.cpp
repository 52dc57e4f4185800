// kelvo image on a damaged medium: a loop device whose sectors fail where the test says, read
// through the library's real drive path. The map is checked sector by sector against the
// medium's truth: a good sector holds the disc's bytes, a bad one is never called good, and
// sectors no file uses are not read unless --all asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/DamagedMedium.h"
#include "support/DiscImages.h"
#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

constexpr uint32_t kSector = 2048;

// The sectors of file `index`, in file order.
std::vector<uint32_t> FileSectors(const KelvoDisc::Image& image, const KelvoDisc::Disc& disc,
                                  int index) {
  const KelvoDisc::FilePlacement& file = image.files[size_t(index)];
  const uint32_t size = uint32_t(disc.partitions[size_t(file.partition)]
                                     .volumes[size_t(file.volume)]
                                     .files[size_t(file.entry)]
                                     .data.size());
  std::vector<uint32_t> sectors;
  for (uint32_t at = 0; at < size; at += kSector) {
    sectors.push_back(uint32_t(image.FileByteOffset(file, at) / kSector));
  }
  return sectors;
}

// Sector states from a ddrescue mapfile's stretch lines.
std::string MapStates(const std::string& text, uint32_t sectors) {
  std::string states(sectors, 'x');
  std::istringstream lines(text);
  std::string line;
  bool status = false;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!status) {
      status = true;
      continue;
    }
    std::istringstream fields(line);
    std::string pos, size, state;
    fields >> pos >> size >> state;
    const uint64_t from = std::stoull(pos, nullptr, 16) / kSector;
    const uint64_t count = std::stoull(size, nullptr, 16) / kSector;
    for (uint64_t s = from; s < from + count && s < sectors; ++s) states[s] = state[0];
  }
  return states;
}

class ToolImage : public ToolTest {
 protected:
  void SetUp() override {
    m_disc = RescueDisc();
    m_image = KelvoDisc::Build(m_disc);
    m_medium = std::make_unique<DamagedMedium>(m_image.bytes);
    if (!m_medium->Ready()) GTEST_SKIP() << m_medium->Why();
  }

  // The map's states, checked against the medium: every good sector holds the disc's bytes,
  // and a sector the medium still fails is not good.
  std::string CheckedStates() {
    const uint32_t sectors = m_medium->Sectors();
    const std::string states = MapStates(Contents("copy.map"), sectors);
    const std::string copy = Contents("copy.img");
    EXPECT_EQ(copy.size(), m_image.bytes.size());
    for (uint32_t s = 0; s < sectors && copy.size() == m_image.bytes.size(); ++s) {
      EXPECT_NE(states[s], 'x') << "sector " << s << " is not in the map";
      if (states[s] == '+') {
        EXPECT_EQ(std::memcmp(copy.data() + size_t(s) * kSector,
                              m_image.bytes.data() + size_t(s) * kSector, kSector),
                  0)
            << "sector " << s << " is good in the map but not in the image";
      }
      if (m_medium->Fails(s)) {
        EXPECT_NE(states[s], '+') << "bad sector " << s << " is good";
      }
    }
    return states;
  }

  // The sectors of file `index` that its chain leads to when the chain table sector
  // `badChainSector` (0: none) cannot be read: up to the first block whose entry lies there.
  std::set<uint32_t> KnownSectors(int index, uint32_t badChainSector) const {
    const KelvoDisc::FilePlacement& file = m_image.files[size_t(index)];
    const uint32_t start = m_image.partitionStarts[size_t(file.partition)];
    std::set<uint32_t> known;
    const std::vector<uint32_t> sectors = FileSectors(m_image, m_disc, index);
    for (size_t i = 0; i < file.blocks.size(); ++i) {
      for (uint32_t s : sectors) {
        if ((s - start) / 4 == file.blocks[i]) known.insert(s);
      }
      const uint32_t entrySector = start + (1802 + 2 * uint32_t(file.blocks[i])) / kSector;
      if (badChainSector != 0 && entrySector == badChainSector) break;
    }
    return known;
  }

  uint32_t DirectorySector(int volume) const {
    const int partition = volume < 2 ? 0 : 1;
    return m_image.partitionStarts[size_t(partition)] + 4 * m_image.directoryBlocks[size_t(volume)];
  }
  // The first sector of partition B that nothing uses.
  uint32_t UnusedSector() const {
    std::set<uint32_t> used;
    const uint32_t start = m_image.partitionStarts[1];
    used.insert(start);
    used.insert(DirectorySector(2));
    for (int i = 0; i < 4; ++i) used.insert(DirectorySector(2) + uint32_t(i));
    for (uint32_t s : FileSectors(m_image, m_disc, kC3)) used.insert(s);
    for (uint32_t s = start + 4;; ++s) {
      if (!used.count(s) && s / 4 != *FileSectors(m_image, m_disc, kC3).rbegin() / 4) return s;
    }
  }

  KelvoDisc::Disc m_disc;
  KelvoDisc::Image m_image;
  std::unique_ptr<DamagedMedium> m_medium;
};

TEST_F(ToolImage, DamagedDiscsAreImagedWithEveryReadableSectorAndTheLossNamed) {
  struct Fault {
    uint32_t sector;
    int times;  // failures before it reads; -1 always
  };
  struct Case {
    const char* what;
    std::function<std::vector<Fault>()> faults;
    bool all;
    int status;
    std::vector<std::string> errors;  // parts of the error stream
    std::set<int> unreached;          // files whose sectors cannot be found
    uint32_t badChainSector;          // a chain table sector that fails, or 0
  };
  const auto kick = FileSectors(m_image, m_disc, kKick);
  const auto snare = FileSectors(m_image, m_disc, kSnare);
  const uint32_t chainSector = m_image.partitionStarts[0] + 1;
  const std::vector<Case> cases = {
      {"a bad sector inside a file",
       [&] {
         return std::vector<Fault>{{kick[5], -1}};
       },
       false,
       1,
       {"damaged file, bytes 10240-12287 lost: A/DRUMS/KICK.S", "1 sectors unreadable"},
       {},
       0},
      {"a bad sector at the end of a file",
       [&] {
         return std::vector<Fault>{{snare.back(), -1}};
       },
       false,
       1,
       {"damaged file, bytes 16384-16483 lost: A/DRUMS/SNARE.S"},
       {},
       0},
      {"a bad sector in unused space, not read",
       [&] {
         return std::vector<Fault>{{UnusedSector(), -1}};
       },
       false,
       0,
       {},
       {},
       0},
      {"a bad sector in unused space, read with --all",
       [&] {
         return std::vector<Fault>{{UnusedSector(), -1}};
       },
       true,
       1,
       {"1 sectors unreadable"},
       {},
       0},
      {"a bad sector in a directory",
       [&] {
         return std::vector<Fault>{{DirectorySector(0), -1}};
       },
       false,
       1,
       {"unreadable directory of volume A/DRUMS"},
       {kKick, kSnare, kKit},
       0},
      {"a bad sector in a chain table",
       [&] {
         return std::vector<Fault>{{chainSector, -1}};
       },
       false,
       1,
       {"unreadable chain table of partition A", "A/LONG/PAD.S", "(chain broken)"},
       {},
       chainSector},
      {"sectors that read on the second try",
       [&] {
         return std::vector<Fault>{{kick[0], 1}, {DirectorySector(1), 1}, {snare[3], 2}};
       },
       false,
       0,
       {},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_medium = std::make_unique<DamagedMedium>(m_image.bytes);
    ASSERT_TRUE(m_medium->Ready()) << m_medium->Why();
    for (const Fault& f : c.faults()) m_medium->FailSector(f.sector, f.times);
    std::string why;
    ASSERT_TRUE(m_medium->Verify(&why)) << why;
    Remove("copy.img");
    Remove("copy.map");
    std::vector<std::string> args = {"-q",       "image", m_medium->Device(),
                                     "copy.img", "--map", "copy.map"};
    if (c.all) args.push_back("--all");
    const ToolResult result = Run(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const std::string& part : c.errors) {
      EXPECT_NE(result.err.find(part), std::string::npos) << part << " not in:\n" << result.err;
    }
    if (c.errors.empty()) {
      EXPECT_EQ(result.err, "");
    }
    const std::string states = CheckedStates();
    // Every sector of every file that can be found was read, and only bad ones are not good;
    // those that cannot be found were not read.
    for (int file = kKick; file <= kC3; ++file) {
      const std::set<uint32_t> known =
          c.unreached.count(file) ? std::set<uint32_t>{} : KnownSectors(file, c.badChainSector);
      for (uint32_t s : FileSectors(m_image, m_disc, file)) {
        if (known.count(s)) {
          EXPECT_EQ(states[s], m_medium->Fails(s) ? '-' : '+')
              << "file " << file << " sector " << s;
        } else if (!c.all) {
          EXPECT_EQ(states[s], '?') << "file " << file << " sector " << s;
        }
      }
    }
    const uint32_t unused = UnusedSector();
    EXPECT_EQ(states[unused], c.all ? (m_medium->Fails(unused) ? '-' : '+') : '?');
    if (c.all) {
      for (uint32_t s = 0; s < m_medium->Sectors(); ++s) {
        EXPECT_EQ(states[s], m_medium->Fails(s) ? '-' : '+') << "sector " << s;
      }
    }
  }
}

TEST_F(ToolImage, AStoppedCopyGoesOnWhereItStoodReadingOnlyWhatIsNotGood) {
  m_medium->FailSector(FileSectors(m_image, m_disc, kPad)[40], -1);
  m_medium->SetDelay(std::chrono::milliseconds(5));
  const std::vector<std::string> args = {"-q",       "image", m_medium->Device(),
                                         "copy.img", "--map", "copy.map"};
  const ToolResult stopped =
      RunToolAndInterrupt(args, Path(), [&](pid_t) { return m_medium->SectorsRead() > 100; });
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("interrupted"), std::string::npos) << stopped.err;
  const std::string first = CheckedStates();
  const auto good = uint32_t(std::count(first.begin(), first.end(), '+'));
  EXPECT_GT(good, 0u);
  ASSERT_GT(std::count(first.begin(), first.end(), '?'), 0) << "the copy ended before the stop";

  m_medium->SetDelay(std::chrono::milliseconds(0));
  m_medium->ResetCounts();
  const ToolResult resumed = Run(args);
  EXPECT_EQ(resumed.status, 1);
  EXPECT_NE(resumed.err.find("A/LONG/PAD.S"), std::string::npos) << resumed.err;
  // What the first run had is not read again. (Recognising the disc when its drive is made
  // reads the partition headers and the label sector on every run.)
  for (int file = kKick; file <= kC3; ++file) {
    for (uint32_t s : FileSectors(m_image, m_disc, file)) {
      if (first[s] == '+') {
        EXPECT_EQ(m_medium->ReadsOf(s), 0u) << "sector " << s << " was good already";
      }
    }
  }
  const std::string last = CheckedStates();
  for (int file = kKick; file <= kC3; ++file) {
    for (uint32_t s : FileSectors(m_image, m_disc, file)) {
      EXPECT_EQ(last[s], m_medium->Fails(s) ? '-' : '+') << "file " << file << " sector " << s;
    }
  }
  // A run on a map with nothing left to read asks the medium for no file sector but the bad
  // one, which it tries --retries times (2).
  m_medium->ResetCounts();
  EXPECT_EQ(Run(args).status, 1);
  for (int file = kKick; file <= kC3; ++file) {
    for (uint32_t s : FileSectors(m_image, m_disc, file)) {
      EXPECT_EQ(m_medium->ReadsOf(s), m_medium->Fails(s) ? 2u : 0u) << "sector " << s;
    }
  }
}

// A copy begun by kelvo is carried on by GNU ddrescue from the same map, and ddrescue's map
// is taken up again by kelvo, which then reads no file sector the two have between them.
TEST_F(ToolImage, TheMapIsCarriedOnByDdrescueAndBack) {
  if (std::system("command -v ddrescue >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU ddrescue is not installed";
  }
  const uint32_t bad = FileSectors(m_image, m_disc, kSnare)[2];
  m_medium->FailSector(bad, -1);
  const std::vector<std::string> args = {"-q",       "image", m_medium->Device(),
                                         "copy.img", "--map", "copy.map"};
  EXPECT_EQ(Run(args).status, 1);
  const std::string ours = CheckedStates();
  ASSERT_GT(std::count(ours.begin(), ours.end(), '?'), 0);
  // ddrescue reads what kelvo left untried (-n: no scraping of the bad sector).
  const std::string ddrescue = "ddrescue -q -n -b 2048 " + m_medium->Device() + " " +
                               Path("copy.img") + " " + Path("copy.map") + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(ddrescue.c_str()), 0);
  const std::string theirs = CheckedStates();
  for (uint32_t s = 0; s < m_medium->Sectors(); ++s) {
    EXPECT_EQ(theirs[s], s == bad ? '-' : '+') << "sector " << s;
  }
  m_medium->ResetCounts();
  EXPECT_EQ(Run(args).status, 1);
  for (int file = kKick; file <= kC3; ++file) {
    for (uint32_t s : FileSectors(m_image, m_disc, file)) {
      EXPECT_EQ(m_medium->ReadsOf(s), s == bad ? 2u : 0u) << "sector " << s;
    }
  }
}

using ToolImageFile = ToolTest;

// From a disc image into a plain image and into BIN/CUE: the copies list the same, and with
// --all the plain copy is the image byte for byte. On a terminal the progress names the pass.
TEST_F(ToolImageFile, ImagesCopyIntoEveryTargetKind) {
  MakeDemoImage("demo.img");
  const ToolResult listing = Run({"ls", "-r", "-l", "demo.img"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  for (const std::string target : {"copy.img", "copy.cue"}) {
    SCOPED_TRACE(target);
    const ToolResult copied = Run({"-q", "image", "demo.img", target});
    EXPECT_EQ(copied.status, 0) << copied.err;
    EXPECT_TRUE(Exists(target + ".map"));
    const ToolResult again = Run({"ls", "-r", "-l", target});
    EXPECT_EQ(again.out, listing.out) << again.err;
  }
  const ToolResult all = Run({"-q", "image", "demo.img", "all.iso", "--all", "--retries=0"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(Contents("all.iso"), Contents("demo.img"));

  if (system("script -qec true /dev/null >/dev/null 2>&1") == 0) {
    const ToolResult shown = RunOnTerminal({"image", "demo.img", "shown.img"});
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\rgood "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(" left "), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("finished"), std::string::npos) << shown.out;
  }
}

TEST_F(ToolImageFile, RefusesBadRetriesAndNeverReplacesAnImage) {
  MakeDemoImage("demo.img");
  EXPECT_EQ(Run({"image", "demo.img", "copy.img", "--retries", "many"}).status, 2);
  EXPECT_EQ(Run({"image", "demo.img", "copy.img", "--again"}).status, 2);
  Write("copy.img", "mine");
  ExpectOneErrorLine(Run({"image", "demo.img", "copy.img", "--map", "new.map"}), "already exists",
                     "copy.img");
  EXPECT_EQ(Contents("copy.img"), "mine");
  // A map that is no mapfile is refused before anything is read or written.
  Write("bad.map", "not a map\n");
  const ToolResult refused = Run({"image", "demo.img", "other.img", "--map", "bad.map"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(Exists("other.img"));
}

}  // namespace
}  // namespace KelvoTest
