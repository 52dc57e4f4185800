// Piecewise editing of a path value: drive, file name, extension, folders, appending relative
// texts and enumeration records, and the audio-type tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "PathTestText.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FStat;
using Kelvo::FString;
using PathTest::kNull;

FStat Record(const char* name) {
  FStat record;
  snprintf(record.name, sizeof(record.name), "%s", name);
  return record;
}

TEST(FStringEdit, EditsGiveTheExpectedPath) {
  struct Case {
    const char* description;
    const char* start;
    std::function<void(FString&)> edit;
    const char* path;  // GetPath(true, true) afterwards
    const char* extension;
  };
  const Case cases[] = {
      {"SetDrive empty makes it relative", "/C/A/x.wav", [](FString& p) { p.SetDrive(""); },
       "A/x.wav", "wav"},
      {"SetDrive null makes it relative", "/C/A/x.wav", [](FString& p) { p.SetDrive(nullptr); },
       "A/x.wav", "wav"},
      {"SetDrive replaces", "A/x.wav", [](FString& p) { p.SetDrive("E"); }, "/E/A/x.wav", "wav"},
      {"SetExtension empty leaves a lone dot", "/C/Kick.wav",
       [](FString& p) { p.SetExtension(""); }, "/C/Kick.", ""},
      {"SetExtension null drops it", "/C/Kick.wav", [](FString& p) { p.SetExtension(nullptr); },
       "/C/Kick", kNull},
      {"SetExtension replaces", "/C/Kick.wav", [](FString& p) { p.SetExtension("aif"); },
       "/C/Kick.aif", "aif"},
      {"SetFile splits at the last dot", "/C/", [](FString& p) { p.SetFile("a.b.c", true); },
       "/C/a.b.c", "c"},
      {"SetFile with a trailing dot gives an empty extension", "/C/x.wav",
       [](FString& p) { p.SetFile("Kick.", true); }, "/C/Kick.", ""},
      {"SetFile without splitting keeps the old extension", "/C/Snare.aif",
       [](FString& p) { p.SetFile("Kick.wav", false); }, "/C/Kick.aif", "aif"},
      {"SetFile without a dot keeps the old extension", "/C/Snare.aif",
       [](FString& p) { p.SetFile("Kick", false); }, "/C/Kick.aif", "aif"},
      {"SetFile without a dot, splitting, drops the extension", "/C/Snare.aif",
       [](FString& p) { p.SetFile("Kick", true); }, "/C/Kick", kNull},
      {"SetFile null clears name and extension", "/C/Snare.aif",
       [](FString& p) { p.SetFile(nullptr, true); }, "/C/", kNull},
      {"SetFile empty without splitting keeps the extension", "/C/Snare.aif",
       [](FString& p) { p.SetFile("", false); }, "/C/.aif", "aif"},
      {"SetSubDir appends closed components", "/C/",
       [](FString& p) { p.SetSubDir("Drums/Kicks/"); }, "/C/Drums/Kicks/", kNull},
      {"SetSubDir ignores the text after the last slash", "/C/x.wav",
       [](FString& p) { p.SetSubDir("Drums/Kick.wav"); }, "/C/Drums/x.wav", "wav"},
      {"SetSubDir folds ..", "/C/A/", [](FString& p) { p.SetSubDir("../"); }, "/C/", kNull},
      {"SetSubDir without a slash appends nothing", "/C/A/",
       [](FString& p) { p.SetSubDir("Drums"); }, "/C/A/", kNull},
      {"SetSubDir null appends nothing", "/C/A/", [](FString& p) { p.SetSubDir(nullptr); }, "/C/A/",
       kNull},
      {"SetSubDir with a leading slash adds an empty name", "/C/",
       [](FString& p) { p.SetSubDir("/x/"); }, "/C//x/", kNull},
      {"SetPath empty removes every folder", "/C/A/B/x.wav", [](FString& p) { p.SetPath(""); },
       "/C/x.wav", "wav"},
      {"SetPath replaces the folders", "/C/A/B/x.wav", [](FString& p) { p.SetPath("D/E/"); },
       "/C/D/E/x.wav", "wav"},
      {"SetParentDir drops the innermost folder", "/C/A/B/x.wav",
       [](FString& p) { EXPECT_TRUE(p.SetParentDir()); }, "/C/A/x.wav", "wav"},
      {"SetParentDir of the last folder", "/C/A/",
       [](FString& p) { EXPECT_TRUE(p.SetParentDir()); }, "/C/", kNull},
      {"SetParentDir without folders answers false", "/C/x",
       [](FString& p) { EXPECT_FALSE(p.SetParentDir()); }, "/C/x", kNull},
      {"+= a file name", "/C/A/", [](FString& p) { p += "Kick.wav"; }, "/C/A/Kick.wav", "wav"},
      {"+= climbs with ..", "/C/A/B/", [](FString& p) { p += "../x"; }, "/C/A/x", kNull},
      {"+= replaces the file name", "/C/A/old.txt", [](FString& p) { p += "sub/new.wav"; },
       "/C/A/sub/new.wav", "wav"},
      {"+= a folder drops the file name", "/C/A/old.txt", [](FString& p) { p += "sub/"; },
       "/C/A/sub/", kNull},
      {"+= null drops the file name", "/C/A/old.txt", [](FString& p) { p += nullptr; }, "/C/A/",
       kNull},
      {"AppendFStat of a folder", "/C/A/", [](FString& p) { p.AppendFStat(Record("Sub/"), true); },
       "/C/A/Sub/", kNull},
      {"AppendFStat of a folder keeps the file name", "/C/A/x.wav",
       [](FString& p) { p.AppendFStat(Record("Sub/"), true); }, "/C/A/Sub/x.wav", "wav"},
      {"AppendFStat of a relative file", "/C/A/",
       [](FString& p) { p.AppendFStat(Record("Sub/Kick.wav"), true); }, "/C/A/Sub/Kick.wav", "wav"},
      {"AppendFStat of a name", "/C/A/x.aif",
       [](FString& p) { p.AppendFStat(Record("Kick.wav"), false); }, "/C/A/Kick.aif", "aif"},
      {"AppendFStat of an empty name clears the file", "/C/A/x.aif",
       [](FString& p) { p.AppendFStat(Record(""), true); }, "/C/A/", kNull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    FString path(c.start);
    c.edit(path);
    EXPECT_EQ(PathTest::Path(path), c.path);
    EXPECT_EQ(PathTest::Text(path.GetExtension()), c.extension);
  }
}

TEST(FStringEdit, EditsKeepTheSamplerMark) {
  const std::function<void(FString&)> edits[] = {
      [](FString& p) { p.SetDrive("C"); },
      [](FString& p) { p.SetPath("X/"); },
      [](FString& p) { p += "Y/z"; },
  };
  for (const auto& edit : edits) {
    FString sampler("/DRUX_D/A/VOL/PIANO");
    edit(sampler);
    EXPECT_TRUE(sampler.IsDruxPath()) << PathTest::Path(sampler);
  }
  FString host("/C/A/");
  host.SetDrive("DRUX_D");
  EXPECT_EQ(PathTest::Path(host), "/DRUX_D/A/");
  EXPECT_FALSE(host.IsDruxPath());
}

TEST(FStringEdit, AppendFStatReadsNoFurtherThanTheNameField) {
  FStat record;
  memset(record.name, 'a', sizeof(record.name));  // no terminating NUL
  FString path("/C/");
  path.AppendFStat(record, true);
  EXPECT_EQ(PathTest::Text(path.GetFile()), std::string(sizeof(record.name), 'a'));
}

TEST(FStringEdit, RecognisesAudioExtensions) {
  struct Case {
    const char* text;
    bool wave;
    bool aiff;
  };
  const Case cases[] = {
      {"Kick.wav", true, false}, {"Kick.WAV", true, false}, {"Kick.wave", false, false},
      {"Kick", false, false},    {"Kick.", false, false},   {"x.aif", false, true},
      {"x.AIF", false, true},    {"x.aiff", false, false},  {"/C/wav/", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const FString path(c.text);
    EXPECT_EQ(path.IsWaveFile(), c.wave);
    EXPECT_EQ(path.IsAIFFFile(), c.aiff);
  }
}

}  // namespace
