// The damaged discs: one disc of two partitions, cut or pointed past its end in four ways.
#include "tool/DamagedDiscs.h"

#include <cstdint>

namespace KelvoTest {

namespace {

const char kHeader[] = "cannot read the partition header";
const char kDirectory[] = "cannot read the volume's directory";

// A: KIT 1 (KICK.S, SNARE.S), KIT 2 (HAT.S); B: PIANO (C3.S). `kickSize` sets how far
// partition B starts from the beginning of the disc.
KelvoDisc::Disc TwoPartitions(size_t kickSize) {
  KelvoDisc::Disc disc;
  KelvoDisc::Partition a;
  a.volumes.push_back(KelvoDisc::Volume("KIT 1",
                                        {KelvoDisc::File("KICK", 'S', PatternBytes(kickSize, 1)),
                                         KelvoDisc::File("SNARE", 'S', PatternBytes(8192, 2))},
                                        0));
  a.volumes.push_back(
      KelvoDisc::Volume("KIT 2", {KelvoDisc::File("HAT", 'S', PatternBytes(100, 3))}, 1));
  KelvoDisc::Partition b;
  b.volumes.push_back(
      KelvoDisc::Volume("PIANO", {KelvoDisc::File("C3", 'S', PatternBytes(20000, 4))}, 0));
  disc.partitions = {a, b};
  return disc;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TreeSnapshot PartitionA(size_t kickSize) {
  return {{"A/", ""},
          {"A/KIT 1/", ""},
          {"A/KIT 1/KICK.S", Text(PatternBytes(kickSize, 1))},
          {"A/KIT 1/SNARE.S", Text(PatternBytes(8192, 2))},
          {"A/KIT 2/", ""},
          {"A/KIT 2/HAT.S", Text(PatternBytes(100, 3))}};
}

const std::vector<std::string> kListedA = {
    "A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 1/SNARE.S", "A/KIT 2/", "A/KIT 2/HAT.S"};

std::vector<std::string> With(std::vector<std::string> lines, std::vector<std::string> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

uint64_t StartOfB(const KelvoDisc::Disc& disc) { return PartitionStartByte(disc, 1); }

}  // namespace

std::vector<DamagedDisc> DamagedDiscs() {
  std::vector<DamagedDisc> discs;

  // The image ends one sector into partition B: its header is there, its directory is not.
  KelvoDisc::Disc insideB = TwoPartitions(30000);
  insideB.truncateTo = StartOfB(insideB) + 2048;
  TreeSnapshot a = PartitionA(30000);
  TreeSnapshot withB = a;
  withB["B/"] = "";
  discs.push_back({"truncated inside partition B",
                   insideB,
                   With(kListedA, {"B/", "B/PIANO/"}),
                   {{"B/PIANO/", kDirectory}, {"C/", kHeader}},
                   withB,
                   "2 or more (the header of partition C cannot be read)"});

  // Cut at 100,000 bytes, before partition B's header (and KIT 2's directory, and the data of
  // KIT 1's files): B and all after it are lost.
  KelvoDisc::Disc cut = TwoPartitions(100000);
  cut.truncateTo = 100000;
  discs.push_back({"cut to 100,000 bytes",
                   cut,
                   {"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 1/SNARE.S", "A/KIT 2/"},
                   {{"A/KIT 2/", kDirectory}, {"B/", kHeader}},
                   {{"A/", ""}, {"A/KIT 1/", ""}},
                   "1 or more (the header of partition B cannot be read)"});

  // A volume table entry whose directory block lies far past the end of the medium.
  KelvoDisc::Disc pointer = TwoPartitions(30000);
  pointer.partitions[0].volumes[1].directoryBlockField = 60000;
  TreeSnapshot noKit2 = a;
  noKit2.erase("A/KIT 2/");
  noKit2.erase("A/KIT 2/HAT.S");
  noKit2["B/"] = "";
  noKit2["B/PIANO/"] = "";
  noKit2["B/PIANO/C3.S"] = Text(PatternBytes(20000, 4));
  discs.push_back({"volume table entry past the medium",
                   pointer,
                   {"A/", "A/KIT 1/", "A/KIT 1/KICK.S", "A/KIT 1/SNARE.S", "A/KIT 2/", "B/",
                    "B/PIANO/", "B/PIANO/C3.S"},
                   {{"A/KIT 2/", kDirectory}},
                   noKit2,
                   "2"});

  // Partition B claims more blocks than the medium holds, and its directory lies in them.
  KelvoDisc::Disc beyond = TwoPartitions(30000);
  beyond.partitions[1].sizeField = 400;
  beyond.partitions[1].volumes[0].directoryBlockField = 300;
  discs.push_back({"directory block past the medium",
                   beyond,
                   With(kListedA, {"B/", "B/PIANO/"}),
                   {{"B/PIANO/", kDirectory}, {"C/", kHeader}},
                   withB,
                   "2 or more (the header of partition C cannot be read)"});
  return discs;
}

std::string UnreadLine(const std::string& image,
                       const std::pair<std::string, std::string>& unread) {
  return "kelvo: " + unread.second + ": " + image + "/" + unread.first;
}

}  // namespace KelvoTest
