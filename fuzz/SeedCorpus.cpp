// Writes the fuzz targets' seed corpora from the builders the test suite uses: built sampler
// discs (whole and damaged), the image writer's cue sheets, path texts, pattern lists, folder
// trees and registry scenes. Run as: kelvo_fuzz_seeds FOLDER (one subfolder per target).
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
#include "discbuilder/FormatWriters.h"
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

// Every image format the writers make, as the image_file target reads it: the named file,
// then the data files beside it laid as built sectors of their form and length.
void WriteImageSeeds(const std::string& root) {
  Corpus corpus(root, "image_file");
  const std::string& folder = KelvoFuzz::ScratchFolder();
  const std::vector<uint8_t> image = KelvoDisc::Build(Discs()[0]).bytes;
  const std::vector<uint8_t> small(image.begin(), image.begin() + 24 * 2048);
  KelvoDisc::TrackOptions withAudio;
  withAudio.audioSectors = 10;
  struct Form {
    const char* extension;
    int extensionIndex;  // the extension's place in the target's list of names
    std::function<void(const std::string&)> write;
  };
  const Form forms[] = {
      {"cue", 0, [&](const std::string& p) { KelvoDisc::WriteBinCue(small, p); }},
      {"ccd", 1, [&](const std::string& p) { KelvoDisc::WriteCloneCd(small, p, withAudio); }},
      {"toc", 2, [&](const std::string& p) { KelvoDisc::WriteCdrdaoToc(small, p, true); }},
      {"mds", 3, [&](const std::string& p) { KelvoDisc::WriteMds(small, p); }},
      {"nrg", 4,
       [&](const std::string& p) { KelvoDisc::WriteNrg(small, p, KelvoDisc::NrgVersion::V2); }},
      {"iso", 5,
       [&](const std::string& p) {
         KelvoDisc::WriteRawSectorIso(small, p, KelvoDisc::SectorForm::Mode2Form1);
       }},
  };
  // The data files in the target's order, and the sector form each is laid in.
  const char* dataFiles[] = {"disc.bin", "disc.img", "disc.sub", "disc.mdf"};
  for (const Form& form : forms) {
    KelvoFuzz::EmptyFolder(folder);
    const std::string named = folder + "/disc." + form.extension;
    form.write(named);
    SeedInput seed;
    seed.Integer(uint32_t(form.extensionIndex), 1);
    for (const char* data : dataFiles) {
      struct stat status;
      const bool there = stat((folder + "/" + data).c_str(), &status) == 0;
      // Kinds: 0 zeros, 1 to 4 built sectors (plain, mode 1 raw, mode 2 form 1 raw, mode 2
      // form 1), 8 missing.
      uint32_t kind = 8;
      if (there) kind = std::string(form.extension) == "mds" ? 3 : 2;
      if (there && std::string(form.extension) == "toc") kind = 2;
      if (there && std::string(data) == "disc.sub") kind = 0;
      seed.Integer(kind, 1);
      seed.Integer(there ? uint32_t(status.st_size) : 0, 3);
    }
    for (int i = 0; i < 8; ++i) {
      seed.Integer(uint32_t(i * 3), 4);
      seed.Integer(1, 1);
      seed.Integer(uint32_t(i * 5000), 4);
      seed.Integer(4096, 2);
    }
    seed.Tail(ReadWhole(named));
    corpus.Add(seed.Bytes());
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

// Trees for the folder drive target, in the order it reads them: a folder, a file and a link
// out; links in and out of sub-folders, a FIFO and a deep chain; a wide folder beside a link
// to the host's root.
void WriteFolderSeeds(const std::string& root) {
  Corpus corpus(root, "folder_drive");
  enum Kind { kFolder = 0, kDeep = 1, kWide = 2, kLink = 3, kFifo = 4, kFile = 6 };
  struct Laid {
    int parent;  // index into the folders laid so far (0: the root)
    const char* name;
    Kind kind;
    int detail;  // link: the kind of target (0 the secret outside, 2 a folder inside, 3 "/");
                 // deep and wide: how many
  };
  const std::vector<std::vector<Laid>> trees = {
      {{0, "Kits", kFolder, 0}, {0, "kick.wav", kFile, 0}, {0, "out", kLink, 0}},
      {{0, "sub", kFolder, 0},
       {1, "up", kLink, 2},
       {1, "pipe.wav", kFifo, 0},
       {0, "deep", kDeep, 12},
       {1, "away", kLink, 0}},
      {{0, "wide", kWide, 30}, {0, "root", kLink, 3}, {0, "..", kFile, 0}},
  };
  for (const std::vector<Laid>& tree : trees) {
    SeedInput seed;
    seed.Integer(uint32_t(tree.size()), 1);
    size_t folders = 1;
    for (const Laid& laid : tree) {
      if (folders > 1) seed.Integer(uint32_t(laid.parent), folders - 1 > 255 ? 2 : 1);
      if (std::string(laid.name) == "..") {
        seed.Integer(0, 1);
      } else {
        seed.Integer(2, 1);
        seed.Text(laid.name);
      }
      seed.Integer(uint32_t(laid.kind), 1);
      if (laid.kind == kFolder) ++folders;
      if (laid.kind == kDeep) {
        seed.Integer(uint32_t(laid.detail - 1), 1);
        folders += size_t(laid.detail);
      }
      if (laid.kind == kWide) {
        seed.Integer(uint32_t(laid.detail - 1), 1);
        ++folders;
      }
      if (laid.kind == kLink) {
        seed.Integer(uint32_t(laid.detail), 1);
        if (laid.detail == 2) seed.Integer(0, 1);
      }
      if (laid.kind == kFile) seed.Text("RIFF");
    }
    seed.Text("out");
    seed.Integer(0, 1);  // from the drive's root
    corpus.Add(seed.Bytes());
  }
}

// Registry scenes: drives coming and going with a callback installed, sampler discs in and
// out, and the events raised straight from the input.
void WriteRegistrySeeds(const std::string& root) {
  Corpus corpus(root, "registry");
  enum Op {
    kMount = 0,
    kUnmount = 1,
    kAddCD = 2,
    kInsert = 3,
    kEject = 4,
    kDispatch = 6,
    kRescan = 7,
    kNewMedia = 9,
    kRemoveVolume = 10,
    kInstall = 12,
    kLook = 14,
  };
  struct Step {
    Op op;
    std::vector<uint32_t> arguments;  // one byte each
    int events = 0;                   // callbacks heard, each reading its count of actions
  };
  const std::vector<std::vector<Step>> scenes = {
      {{kInstall, {0}},
       {kMount, {0, 0, 1}},
       {kDispatch, {}, 1},
       {kLook, {0}},
       {kUnmount, {0}},
       {kDispatch, {}, 1}},
      {{kInstall, {1}},
       {kAddCD, {1}},
       {kInsert, {1, 0}},
       {kDispatch, {}, 2},
       {kLook, {1}},
       {kEject, {1}},
       {kDispatch, {}, 1},
       {kInsert, {1, 2}},
       {kDispatch, {}, 1},
       {kRescan, {}}},
      {{kInstall, {0}},
       {kInstall, {2}},
       {kMount, {2, 1, 3}},
       {kNewMedia, {1, 2}, 2},
       {kRemoveVolume, {1, 2}, 2},
       {kDispatch, {}, 2}},
  };
  for (const std::vector<Step>& scene : scenes) {
    SeedInput seed;
    for (const Step& step : scene) {
      seed.Integer(uint32_t(step.op), 1);
      for (uint32_t argument : step.arguments) seed.Integer(argument, 1);
      if (step.op == kMount) seed.Text("LABEL");
      for (int e = 0; e < step.events; ++e) seed.Integer(0, 1);
    }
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
    WriteImageSeeds(root);
    WritePathSeeds(root);
    WritePatternSeeds(root);
    WriteFolderSeeds(root);
    WriteRegistrySeeds(root);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvo_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
