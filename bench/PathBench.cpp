// Parsing and rendering speed of the path value: FString::Set followed by GetPath, against
// std::filesystem::path built from the same texts, walked component by component and turned
// back into a string.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "kelvo/FString.h"

namespace {

// Folder and file names as sample libraries name them: some short, many longer than a short
// string's inline buffer.
const char* const kFolders[] = {"Users",
                                "Studio",
                                "Documents",
                                "Sample Libraries",
                                "Vintage Drum Machines",
                                "TR-808",
                                "Orchestral Strings",
                                "Violins Sustain",
                                "Music",
                                "Film Score 2023",
                                "Bounces",
                                "Synth Pads"};
const char* const kFiles[] = {"Kick Long Decay 01", "Violin A3 Sustain", "Cue 12 Final Mix",
                              "Pad Warm C2",        "Snare Tight",       "Hat Open 3"};
const char* const kSamplerNames[] = {"PIANO C4", "STRINGS 1", "KICK 01", "VIOLIN A3"};

// The folder names of a path with `components` components in all (drive and file included).
std::vector<std::string> Folders(int components, int seed) {
  std::vector<std::string> folders;
  for (int i = 0; i < components - 2; ++i) folders.push_back(kFolders[(seed + i * 5) % 12]);
  return folders;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += part + separator;
  return text;
}

// One path of the corpus: its text in one of the five syntaxes, and the same path in the
// generic "/" syntax that std::filesystem::path splits on this host.
struct Sample {
  std::string text;
  std::string generic;
};

// Paths in all five syntaxes with 3 to 12 components; the sampler forms name partition,
// volume and file (4 components), as on a real disc.
std::vector<Sample> Corpus() {
  std::vector<Sample> corpus;
  for (int seed = 0; seed < 12; ++seed) {
    const std::string file = kFiles[seed % 6];
    for (int components = 3; components <= 12; ++components) {
      const std::vector<std::string> folders = Folders(components, seed);
      const std::string wav = Join(folders, "/") + file + ".wav";
      corpus.push_back({"/C/" + wav, "/C/" + wav});
      corpus.push_back({"C:\\" + Join(folders, "\\") + file + ".aif",
                        "/C/" + Join(folders, "/") + file + ".aif"});
      corpus.push_back({"Macintosh HD:" + Join(folders, ":") + file + ".aif",
                        "/Macintosh HD/" + Join(folders, "/") + file + ".aif"});
    }
    const std::string volume = kSamplerNames[seed % 4];
    const std::string entry = kSamplerNames[(seed + 1) % 4];
    corpus.push_back({"DA:" + volume + "\\" + entry, "/DRUX_D/A/" + volume + "/" + entry});
    corpus.push_back({"DRUXD:B:" + volume + ":" + entry, "/DRUX_D/B/" + volume + "/" + entry});
    corpus.push_back({"/DRUX_E/A/" + volume + "/" + entry, "/DRUX_E/A/" + volume + "/" + entry});
  }
  return corpus;
}

// Builds the path from each text, walks its components and renders it back.
size_t ReferencePass(const std::vector<Sample>& corpus, bool generic) {
  size_t total = 0;
  for (const Sample& sample : corpus) {
    const std::filesystem::path path(generic ? sample.generic : sample.text);
    for (const std::filesystem::path& component : path) total += component.native().size();
    total += path.string().size();
  }
  return total;
}

size_t KelvoPass(const std::vector<Sample>& corpus) {
  size_t total = 0;
  for (const Sample& sample : corpus) {
    Kelvo::FString path(sample.text.c_str());
    char* rendered = path.GetPath(true, true);
    total += strlen(rendered) + static_cast<size_t>(path.GetDirCount());
    free(rendered);
  }
  return total;
}

}  // namespace

int main() {
  const std::vector<Sample> corpus = Corpus();
  constexpr int kPasses = 200;
  volatile size_t sink = 0;
  auto repeat = [&](const std::function<size_t()>& pass) {
    return [&, pass] {
      for (int i = 0; i < kPasses; ++i) sink = sink + pass();
    };
  };

  // Equal work: std::filesystem splits only on "/" here, so it is handed the same paths in that
  // syntax. This comparison carries the target.
  const KelvoBench::Pair samePaths =
      KelvoBench::BestOf(7, repeat([&] { return KelvoPass(corpus); }),
                         repeat([&] { return ReferencePass(corpus, true); }));
  // The raw texts: a Windows or Mac text is one component to std::filesystem, so it does far
  // less work on three of the five syntaxes. Shown for information only.
  const KelvoBench::Pair sameTexts =
      KelvoBench::BestOf(7, repeat([&] { return KelvoPass(corpus); }),
                         repeat([&] { return ReferencePass(corpus, false); }));

  const double paths = static_cast<double>(corpus.size()) * kPasses;
  const bool met =
      KelvoBench::Report("PathBench same paths, \"/\" syntax", "Set + GetPath / filesystem::path",
                         samePaths.kelvo / samePaths.reference, true, 1.0);
  std::printf("  kelvo %.1f ns/path, std::filesystem %.1f ns/path\n", samePaths.kelvo / paths * 1e9,
              samePaths.reference / paths * 1e9);
  std::printf(
      "PathBench raw texts (information)           Set + GetPath / filesystem::path ratio %6.3f   "
      "std::filesystem does not split \\ or : texts here; no target\n",
      sameTexts.kelvo / sameTexts.reference);
  std::printf("  kelvo %.1f ns/path, std::filesystem %.1f ns/path\n", sameTexts.kelvo / paths * 1e9,
              sameTexts.reference / paths * 1e9);
  return met ? 0 : 1;
}
