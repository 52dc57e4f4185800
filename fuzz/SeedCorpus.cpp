// Writes the fuzz targets' seed corpora from the builders the test suite uses: built sampler
// discs (whole and damaged), the cue sheets the image writer makes, and path texts and pattern
// lists in every syntax. Run as: kelvo_fuzz_seeds FOLDER (one subfolder per target).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "SeedInput.h"
#include "discbuilder/DiscBuilder.h"
#include "discbuilder/ImageWriter.h"

namespace {

using KelvoFuzz::SeedInput;

class Corpus {
 public:
  Corpus(const std::string& root, const char* target) : m_folder(root + "/" + target) {
    mkdir(root.c_str(), 0755);
    mkdir(m_folder.c_str(), 0755);
  }
  void Add(const std::string& bytes) {
    const std::string path = m_folder + "/seed-" + std::to_string(m_count++);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  void Add(const std::vector<uint8_t>& bytes) { Add(std::string(bytes.begin(), bytes.end())); }

 private:
  std::string m_folder;
  int m_count = 0;
};

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = uint8_t(state >> 24);
  }
  return bytes;
}

KelvoDisc::Disc OneVolume(std::vector<KelvoDisc::File> files) {
  KelvoDisc::Disc disc;
  disc.partitions.resize(1);
  disc.partitions[0].volumes.push_back(KelvoDisc::Volume("VOLUME", std::move(files)));
  return disc;
}

// The discs of the sampler tests: several partitions and kinds, a label, and each damage the
// damage tests build.
std::vector<KelvoDisc::Disc> Discs() {
  using KelvoDisc::File;
  std::vector<KelvoDisc::Disc> discs;
  KelvoDisc::Disc mixed =
      OneVolume({File("KICK", 'S', Pattern(20000, 1)), File("PIANO", 'P', Pattern(9000, 2)),
                 File("ABCDEFGHIJKL", 0xF3, Pattern(100, 3)), File("XKIND", 'X', Pattern(500, 4)),
                 File("EMPTY", 'S', {}), File("BADVALID", 'S', Pattern(300, 6), 18)});
  mixed.partitions[0].volumes.push_back(KelvoDisc::Volume("LAST", {File("SNARE", 's', {1})}, 99));
  mixed.label = KelvoDisc::Name("DRUM DISC");
  discs.push_back(mixed);

  KelvoDisc::Disc three = OneVolume({File("KICK", 'S', Pattern(9000, 7))});
  for (int p = 1; p < 3; ++p) {
    KelvoDisc::Partition part;
    part.volumes.push_back(
        KelvoDisc::Volume("KIT " + std::to_string(p), {File("HAT", 'P', Pattern(3000, p))}, p));
    three.partitions.push_back(part);
  }
  discs.push_back(three);

  using Damage = std::function<void(KelvoDisc::Disc&)>;
  const Damage damages[] = {
      [](KelvoDisc::Disc& d) { d.badChecksum = true; },
      [](KelvoDisc::Disc& d) { d.partitions[0].sizeField = 65535; },
      [](KelvoDisc::Disc& d) { d.endMarker = false; },
      [](KelvoDisc::Disc& d) { d.partitions[0].validWords = false; },
      [](KelvoDisc::Disc& d) { d.truncateTo = 2048 * 5; },
      [](KelvoDisc::Disc& d) {
        d.partitions[0].volumes[0].files[0].chain = KelvoDisc::Chain::Cycle;
      },
      [](KelvoDisc::Disc& d) {
        d.partitions[0].volumes[0].files[0].chain = KelvoDisc::Chain::OutsidePartition;
      },
      [](KelvoDisc::Disc& d) { d.partitions[0].volumes[0].files[0].sizeField = 0xFFFFFF; },
      [](KelvoDisc::Disc& d) { d.partitions[0].volumes[0].files[0].firstBlockField = 0; },
      [](KelvoDisc::Disc& d) { d.partitions[0].volumes[0].directoryBlockField = 65535; },
      [](KelvoDisc::Disc& d) {
        d.partitions[0].volumes[0].name =
            KelvoDisc::Name::Raw({200, 41, 11, 255, 10, 10, 10, 10, 10, 10, 10, 10});
      },
  };
  for (const Damage& damage : damages) {
    KelvoDisc::Disc damaged = mixed;
    damage(damaged);
    discs.push_back(damaged);
  }
  return discs;
}

void WriteDiscSeeds(const std::string& root) {
  Corpus corpus(root, "disc_image");
  for (const KelvoDisc::Disc& disc : Discs()) corpus.Add(KelvoDisc::Build(disc).bytes);
  corpus.Add(KelvoDisc::BuildIsoImage("NOT A SAMPLER"));
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cue sheets the image writer makes, each with its BIN laid out whole, short or as a FIFO.
void WriteCueSeeds(const std::string& root) {
  Corpus corpus(root, "cue_sheet");
  const std::string& folder = KelvoFuzz::ScratchFolder();
  const std::vector<uint8_t> image = KelvoDisc::Build(Discs()[0]).bytes;
  KelvoDisc::CueOptions raw, plain, flagged, withAudio, renamed;
  plain.mode = KelvoDisc::CueMode::Mode1Plain;
  flagged.dataFlags = "DCP";
  withAudio.audioSectors = 20;
  renamed.binName = "Sub Folder\\Track 01.bin";
  for (const KelvoDisc::CueOptions& options : {raw, plain, flagged, withAudio, renamed}) {
    KelvoFuzz::EmptyFolder(folder);
    const std::string cue = folder + "/disc.cue";
    KelvoDisc::WriteBinCue(std::vector<uint8_t>(image.begin(), image.begin() + 16 * 2048), cue,
                           options);
    const std::string text = ReadWhole(cue);
    const uint32_t sectorBytes = options.mode == KelvoDisc::CueMode::Mode1Plain ? 2048 : 2352;
    const uint32_t binBytes = 16 * sectorBytes + options.audioSectors * 2352;
    for (uint8_t kind : {0, 2}) {
      SeedInput seed;
      for (int i = 0; i < 4; ++i) {
        seed.Integer(kind, 1);
        seed.Integer(binBytes, 3);
      }
      seed.Tail(text);
      corpus.Add(seed.Bytes());
    }
  }
}

void WritePathSeeds(const std::string& root) {
  Corpus corpus(root, "path");
  const char* texts[] = {"/C/Samples/Kick.wav",    "C:\\Samples\\Kick.wav",
                         "HD:Samples:Kick.wav",    "DA:VOLUME\\KICK",
                         "DRUXD:A:VOLUME:KICK",    "/DRUX_D/A/VOLUME1/PIANO.S",
                         "Samples/../../Kick.wav", "\\\\server\\share\\x.aif",
                         "C:relative\\..\\file.",  "#LIB#\\Kick.wav",
                         "/C/a//b/./c/",           ".hidden"};
  for (const char* text : texts) {
    for (int host = 0; host < 2; ++host) {
      SeedInput seed;
      const bool macro = std::string(text).find('#') != std::string::npos;
      seed.Integer(macro ? 1 : 0, 1);
      if (macro) {
        seed.Text("LIB");
        seed.Text("C:\\Samples");
      }
      seed.Integer(uint32_t(host), 1);
      seed.Text(text);
      seed.Integer(5, 1);  // one edit: up to the parent folder
      seed.Text("");
      corpus.Add(seed.Bytes());
    }
  }
}

void WritePatternSeeds(const std::string& root) {
  Corpus corpus(root, "pattern");
  const char* lists[][2] = {{"*.wav", "kick.WAV"}, {"*.S;*.P", "PIANO.P"}, {"kick", "KICK/"},
                            {"*", "a.b.c"},        {"k*.a*", "k.aif"},     {".s", "X.S"}};
  for (const auto& list : lists) {
    SeedInput seed;
    seed.Integer(0, 1);  // one element
    seed.Text(list[0]);
    seed.Integer(3, 1);  // kind: folders and files
    seed.Integer(list[1][std::string(list[1]).size() - 1] == '/' ? 1 : 0, 1);
    seed.Text(list[1]);
    corpus.Add(seed.Bytes());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::string root = argv[1];
    WriteDiscSeeds(root);
    WriteCueSeeds(root);
    WritePathSeeds(root);
    WritePatternSeeds(root);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvo_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
