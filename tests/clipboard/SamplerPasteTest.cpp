// Extraction from sampler discs by one Copy and one Paste: whole discs byte for byte against
// their description from every image form, selections at each level of the disc, volume names
// that would leave the target, damaged chains and a destination that fills up.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "clipboard/TreeSnapshot.h"
#include "kelvo/FCutCopyParams.h"
#include "kelvo/FString.h"
#include "support/ImageDrive.h"
#include "support/TempDrive.h"

using namespace Kelvo;
using KelvoTest::DiscForm;
using KelvoTest::ImageDrive;
using KelvoTest::Snapshot;
using KelvoTest::TempDrive;
using KelvoTest::TreeSnapshot;

namespace {

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A disc and the host tree it should extract to, from one description: each file's folder is
// its partition letter and volume name, its extension ".S" for a sample and ".P" for a program.
struct DescribedDisc {
  KelvoDisc::Disc disc;
  TreeSnapshot tree;

  void Partition() {
    disc.partitions.emplace_back();
    tree[Letter() + "/"] = "";
  }
  void Volume(const std::string& name, int tableIndex) {
    disc.partitions.back().volumes.push_back(KelvoDisc::Volume(name, {}, tableIndex));
    tree[Letter() + "/" + name + "/"] = "";
  }
  void File(const std::string& name, uint8_t type, size_t size) {
    std::vector<uint8_t> data = KelvoTest::PatternBytes(size, uint32_t(tree.size()) * 7 + 1);
    const char* extension = (type == 'S' || type == 's' || type == 0xF3) ? ".S" : ".P";
    tree[Letter() + "/" + VolumeName() + "/" + name + extension] = Text(data);
    disc.partitions.back().volumes.back().files.push_back(KelvoDisc::File(name, type, data));
  }
  // An entry the listing never reports: it is on the disc but not in the tree.
  void Unlisted(const std::string& name, uint8_t type) {
    disc.partitions.back().volumes.back().files.push_back(
        KelvoDisc::File(name, type, KelvoTest::PatternBytes(50, 3)));
  }

  std::string Letter() const { return std::string(1, char('A' + disc.partitions.size() - 1)); }
  std::string VolumeName() const {
    const auto& name = disc.partitions.back().volumes.back().name.bytes;
    std::string text;
    for (uint8_t byte : name) text += KelvoDisc::kAlphabet[byte];
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// A: KICKS (entry 0), KEYS (entry 4); B: LOOPS (entry 2). Sizes around the 8192-byte block
// and the 16384-byte copy piece, scattered chains, samples and programs of every type byte.
DescribedDisc SampleDisc() {
  DescribedDisc d;
  d.Partition();
  d.Volume("KICKS", 0);
  d.File("KICK 1", 'S', 1);
  d.File("KICK 2", 's', 8191);
  d.File("KICK 3", 0xF3, 8192);
  d.File("BIG", 'S', 100000);
  d.File("PROG", 'P', 8193);
  d.Unlisted("OTHER", 'X');
  d.Volume("KEYS", 4);
  d.File("PIANO", 'p', 16384);
  d.File("ORGAN", 0xF0, 16385);
  d.File("EMPTY", 'S', 0);
  d.Partition();
  d.Volume("LOOPS", 2);
  d.File("LOOP-1", 'S', 40000);
  d.File("LOOP+2", 'S', 24577);
  return d;
}

class SamplerPaste : public ::testing::Test {
 protected:
  TreeSnapshot Out() const { return Snapshot(host.Path("out")); }
  FString Target() const { return FString(host.Host("out/").c_str()); }

  TempDrive host;
};

TEST_F(SamplerPaste, AWholeDiscExtractsByteForByteFromEveryImageForm) {
  const DescribedDisc described = SampleDisc();
  for (DiscForm form : KelvoTest::kAllDiscForms) {
    SCOPED_TRACE(KelvoTest::DiscFormName(form));
    ImageDrive drive(described.disc, form);
    FString root(drive.Path().c_str());
    ASSERT_TRUE(root.Copy(7, "*", nullptr, 0));
    ASSERT_TRUE(root.Paste(Target(), nullptr, 0));
    EXPECT_EQ(Out(), described.tree);
    host.Remove("out");
  }
}

TEST_F(SamplerPaste, SelectionsAtEveryLevelOfTheDisc) {
  const DescribedDisc described = SampleDisc();
  ImageDrive drive(described.disc);
  struct Case {
    std::string folder;
    int kind;
    const char* patterns;
    std::string prefix;             // the part of the described tree that is expected
    std::vector<std::string> only;  // when not empty: just these entries of that part
  } cases[] = {
      {"A/", 7, "*", "A/", {}},
      {"B/", 7, "*", "B/", {}},
      {"A/KEYS/", 2, "*", "A/KEYS/", {}},
      {"A/KICKS/", 2, "*.S", "A/KICKS/", {"KICK 1.S", "KICK 2.S", "KICK 3.S", "BIG.S"}},
      {"A/KICKS/PROG.P", 2, "*.P", "A/KICKS/", {"PROG.P"}},
      {"", 1, "*", "", {"A/", "B/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.patterns);
    FString folder(drive.Path(c.folder).c_str());
    ASSERT_TRUE(folder.Copy(c.kind, c.patterns, nullptr, 0));
    ASSERT_TRUE(folder.Paste(Target(), nullptr, 0));
    TreeSnapshot expected =
        c.prefix.empty() ? described.tree : KelvoTest::Below(described.tree, c.prefix);
    if (!c.only.empty()) {
      TreeSnapshot part;
      for (const std::string& name : c.only) part[name] = expected.at(name);
      expected = part;
    }
    EXPECT_EQ(Out(), expected);
    host.Remove("out");
  }
}

TEST_F(SamplerPaste, TheRootListedAsVolumesExtractsEveryVolume) {
  const DescribedDisc described = SampleDisc();
  ImageDrive drive(described.disc);
  FString root(drive.Path().c_str());
  FString::IgnoreDruxPartitions();
  ASSERT_TRUE(root.Copy(7, "*", nullptr, 0));
  ASSERT_TRUE(root.Paste(Target(), nullptr, 0));
  EXPECT_EQ(Out(), described.tree) << "the partition folders are made on the way";
}

TEST_F(SamplerPaste, ACutFromADiscCopiesAndRemovesNothing) {
  const DescribedDisc described = SampleDisc();
  ImageDrive drive(described.disc);
  FString volume(drive.Path("B/LOOPS/").c_str());
  ASSERT_TRUE(volume.Cut(2, "*", nullptr, 0));
  ASSERT_TRUE(volume.Paste(Target(), nullptr, 0));
  EXPECT_EQ(Out(), KelvoTest::Below(described.tree, "B/LOOPS/"));
  EXPECT_EQ(volume.GetCutCopy(), nullptr);
  // The disc is as it was: the files still read.
  File* file = FString(drive.Path("B/LOOPS/LOOP-1.S").c_str()).Open("rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Text(KelvoTest::ReadAll(file)), described.tree.at("B/LOOPS/LOOP-1.S"));
}

TEST_F(SamplerPaste, RepeatedNamesArePastedEachUnderItsOwnName) {
  // Two samples KICK and two volumes KIT: the paste makes one file per entry, none over another.
  const auto bytes = [](const char* text) {
    return std::vector<uint8_t>(text, text + std::strlen(text));
  };
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume(
      "KIT",
      {KelvoDisc::File("KICK", 'S', bytes("one")), KelvoDisc::File("KICK", 'S', bytes("two"))}, 0));
  a.volumes.push_back(KelvoDisc::Volume("KIT", {KelvoDisc::File("KICK", 'S', bytes("three"))}, 4));
  KelvoDisc::Disc disc;
  disc.partitions.push_back(a);
  ImageDrive drive(disc);
  FString root(drive.Path().c_str());
  ASSERT_TRUE(root.Copy(7, "*", nullptr, 0));
  ASSERT_TRUE(root.Paste(Target(), nullptr, 0));
  EXPECT_EQ(Out(), (TreeSnapshot{{"A/", ""},
                                 {"A/KIT/", ""},
                                 {"A/KIT/KICK.S", "one"},
                                 {"A/KIT/KICK~2.S", "two"},
                                 {"A/KIT~2/", ""},
                                 {"A/KIT~2/KICK.S", "three"}}));
}

TEST_F(SamplerPaste, VolumeNamesThatWouldLeaveTheTargetAreLeftOut) {
  // The dot is in the disc's alphabet, so a volume may be named ".." or ".".
  DescribedDisc described;
  described.Partition();
  described.Volume("GOOD", 0);
  described.File("KICK", 'S', 300);
  described.Volume("...", 1);  // only a name
  described.File("SNARE", 'S', 200);
  KelvoDisc::Partition& a = described.disc.partitions.back();
  a.volumes.push_back(
      KelvoDisc::Volume("..", {KelvoDisc::File("KICK", 'S', KelvoTest::PatternBytes(10, 1))}, 2));
  a.volumes.push_back(
      KelvoDisc::Volume(".", {KelvoDisc::File("HAT", 'S', KelvoTest::PatternBytes(10, 2))}, 3));
  ImageDrive drive(described.disc);
  host.MakeFolder("out/A");
  for (const char* folder : {"", "A/"}) {
    SCOPED_TRACE(folder);
    FString source(drive.Path(folder).c_str());
    ASSERT_TRUE(source.Copy(7, "*", nullptr, 0));
    const std::string target = std::string("out/") + folder;
    ASSERT_TRUE(source.Paste(FString(host.Host(target).c_str()), nullptr, 0));
    const std::string prefix = *folder ? "A/" : "";
    TreeSnapshot expected =
        prefix.empty() ? described.tree : KelvoTest::Below(described.tree, prefix);
#ifdef _WIN32  // Windows: the host drops a name's closing dots, so "..." names no folder there
    for (auto entry = expected.begin(); entry != expected.end();) {
      entry = entry->first.find(".../") != std::string::npos ? expected.erase(entry) : ++entry;
    }
#endif
    EXPECT_EQ(Snapshot(host.Path(target)), expected);
    // Nothing beside the target folder.
    EXPECT_EQ(Snapshot(host.Path()).count("KICK.S"), 0u);
    EXPECT_EQ(Snapshot(host.Path("out")).count("KICK.S"), 0u);
    host.Remove("out");
    host.MakeFolder("out/A");
  }
}

TEST_F(SamplerPaste, AFileWhoseChainBreaksIsNeverHalfWritten) {
  struct Case {
    const char* name;
    void (*damage)(KelvoDisc::File& file, KelvoDisc::Disc& disc);
  } cases[] = {
      {"the chain leaves the partition",
       [](KelvoDisc::File& file, KelvoDisc::Disc&) {
         file.chain = KelvoDisc::Chain::OutsidePartition;
       }},
      {"the size runs past the chain",
       [](KelvoDisc::File& file, KelvoDisc::Disc&) { file.sizeField = 0xFFFFFF; }},
      {"the image ends inside the file",
       [](KelvoDisc::File&, KelvoDisc::Disc& disc) {
         disc.truncateTo = KelvoDisc::Build(disc).bytes.size() - 8192 * 2 - 100;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DescribedDisc described;
    described.Partition();
    described.Volume("VOL", 0);
    described.File("FIRST", 'S', 5000);
    described.File("DAMAGED", 'S', 60000);
    // Both chains in ascending order, so that the damaged file's blocks are the image's last.
    for (KelvoDisc::File& file : described.disc.partitions[0].volumes[0].files) {
      file.chain = KelvoDisc::Chain::Sequential;
    }
    KelvoDisc::File& damaged = described.disc.partitions[0].volumes[0].files[1];
    c.damage(damaged, described.disc);
    described.tree.erase("A/VOL/DAMAGED.S");
    for (bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an existing file" : "into an empty folder");
      if (existing) {
        host.MakeFolder("out/A/VOL");
        std::ofstream(host.Path("out/A/VOL/DAMAGED.S"), std::ios::binary) << "old";
        described.tree["A/VOL/DAMAGED.S"] = "old";
      }
      ImageDrive drive(described.disc);
      FString root(drive.Path().c_str());
      ASSERT_TRUE(root.Copy(7, "*", nullptr, 0));
      ASSERT_TRUE(root.Paste(Target(), nullptr, 0));
      EXPECT_EQ(Out(), described.tree) << "the damaged file is missing or untouched, never short";
      host.Remove("out");
    }
  }
}

#ifndef _WIN32  // POSIX only: a small file system mounted on a folder
// A small file system of its own that a paste fills up: needs the privilege to mount one.
TEST_F(SamplerPaste, AFullDestinationKeepsOnlyWholeFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  host.MakeFolder("small");
  const std::string small = host.Path("small");
  if (mount("kelvo-paste", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{small};
  DescribedDisc described;
  described.Partition();
  described.Volume("VOL", 0);
  for (int i = 0; i < 8; ++i) described.File("PART" + std::to_string(i), 'S', 60000);
  ImageDrive drive(described.disc);
  FString root(drive.Path().c_str());
  ASSERT_TRUE(root.Copy(7, "*", nullptr, 0));
  EXPECT_TRUE(root.Paste(FString(host.Host("small/").c_str()), nullptr, 0));
  const TreeSnapshot arrived = Snapshot(small);
  int whole = 0;
  for (const auto& entry : arrived) {
    ASSERT_EQ(described.tree.count(entry.first), 1u) << entry.first << " is not a disc file";
    EXPECT_EQ(entry.second, described.tree.at(entry.first)) << entry.first << " is not whole";
    if (entry.first.back() != '/') ++whole;
  }
  EXPECT_GT(whole, 0);
  EXPECT_LT(whole, 8) << "the file system was to fill up";
}
#endif  // _WIN32

}  // namespace
