// Every path value keeps all its texts in one block, which parsing, copying and each edit build
// anew: edits, copies, self-assignment, ".." folding and MakeAbsolute must give the same values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "PathTestText.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"
#include "support/TempDrive.h"

namespace {

using Kelvo::FString;
using PathTest::HostPath;
using PathTest::Path;
using PathTest::Text;

// Every field of the value, so that two values can be compared at once.
std::string Fields(const FString& path) {
  return "drive " + Text(path.GetDrive()) + ", folders [" + PathTest::Folders(path) + "], file " +
         Text(path.GetFile()) + ", extension " + Text(path.GetExtension()) +
         (path.IsDruxPath() ? ", sampler" : "");
}

// No text of `copy` may lie in the storage of `source`.
void ExpectSharesNothing(const FString& copy, const FString& source) {
  if (copy.GetDrive()) {
    EXPECT_NE(copy.GetDrive(), source.GetDrive());
  }
  for (long i = 0; i < copy.GetDirCount(); ++i) {
    EXPECT_NE(copy.GetDirectory(static_cast<int>(i)), source.GetDirectory(static_cast<int>(i)));
  }
  if (copy.GetFile()) {
    EXPECT_NE(copy.GetFile(), source.GetFile());
  }
  if (copy.GetExtension()) {
    EXPECT_NE(copy.GetExtension(), source.GetExtension());
  }
}

struct Edit {
  const char* description;
  std::function<void(FString&)> apply;
  const char* path;  // GetPath(true, true) afterwards
  const char* host;  // GetPath_OS(true, true) afterwards
};

// Every editing operation, each on the same parsed value /C/A/B/Kick.wav.
const char* const kEditStart = "C:\\A\\B\\Kick.wav";
const std::vector<Edit>& Edits() {
  static const std::vector<Edit> edits = {
      {"SetDrive", [](FString& p) { p.SetDrive("DRUX_E"); }, "/DRUX_E/A/B/Kick.wav",
       "DRUX_E:\\A\\B\\Kick.wav"},
      {"SetDrive empty", [](FString& p) { p.SetDrive(""); }, "A/B/Kick.wav", "\\A\\B\\Kick.wav"},
      {"SetFile splitting", [](FString& p) { p.SetFile("Snare.aif", true); }, "/C/A/B/Snare.aif",
       "C:\\A\\B\\Snare.aif"},
      {"SetFile keeping the extension", [](FString& p) { p.SetFile("Snare", false); },
       "/C/A/B/Snare.wav", "C:\\A\\B\\Snare.wav"},
      {"SetFile null", [](FString& p) { p.SetFile(nullptr, true); }, "/C/A/B/", "C:\\A\\B\\"},
      {"SetExtension", [](FString& p) { p.SetExtension("aiff"); }, "/C/A/B/Kick.aiff",
       "C:\\A\\B\\Kick.aiff"},
      {"SetExtension null", [](FString& p) { p.SetExtension(nullptr); }, "/C/A/B/Kick",
       "C:\\A\\B\\Kick"},
      {"SetSubDir", [](FString& p) { p.SetSubDir("Sub/Deeper/"); }, "/C/A/B/Sub/Deeper/Kick.wav",
       "C:\\A\\B\\Sub\\Deeper\\Kick.wav"},
      {"SetSubDir folding", [](FString& p) { p.SetSubDir("../../X/"); }, "/C/X/Kick.wav",
       "C:\\X\\Kick.wav"},
      {"SetSubDir without a slash changes nothing", [](FString& p) { p.SetSubDir("X"); },
       "/C/A/B/Kick.wav", "C:\\A\\B\\Kick.wav"},
      {"SetPath", [](FString& p) { p.SetPath("P/Q/R/"); }, "/C/P/Q/R/Kick.wav",
       "C:\\P\\Q\\R\\Kick.wav"},
      {"SetPath empty", [](FString& p) { p.SetPath(""); }, "/C/Kick.wav", "C:\\Kick.wav"},
      {"SetParentDir", [](FString& p) { EXPECT_TRUE(p.SetParentDir()); }, "/C/A/Kick.wav",
       "C:\\A\\Kick.wav"},
      {"SetParentDir twice",
       [](FString& p) {
         EXPECT_TRUE(p.SetParentDir());
         EXPECT_TRUE(p.SetParentDir());
         EXPECT_FALSE(p.SetParentDir());
       },
       "/C/Kick.wav", "C:\\Kick.wav"},
      {"operator+= of a file", [](FString& p) { p += "Sub/Hat.aif"; }, "/C/A/B/Sub/Hat.aif",
       "C:\\A\\B\\Sub\\Hat.aif"},
      {"operator+= of a name", [](FString& p) { p += "Hat"; }, "/C/A/B/Hat", "C:\\A\\B\\Hat"},
      {"AppendFStat of a folder",
       [](FString& p) {
         Kelvo::FStat record;
         snprintf(record.name, sizeof(record.name), "%s", "Sub/");
         p.AppendFStat(record, true);
       },
       "/C/A/B/Sub/Kick.wav", "C:\\A\\B\\Sub\\Kick.wav"},
      {"AppendFStat of a file",
       [](FString& p) {
         Kelvo::FStat record;
         snprintf(record.name, sizeof(record.name), "%s", "Sub/Hat.aif");
         p.AppendFStat(record, true);
       },
       "/C/A/B/Sub/Hat.aif", "C:\\A\\B\\Sub\\Hat.aif"},
      {"several edits in a row",
       [](FString& p) {
         p.SetDrive("D");
         p.SetParentDir();
         p.SetSubDir("New/");
         p.SetFile("x.y.z", true);
       },
       "/D/A/New/x.y.z", "D:\\A\\New\\x.y.z"},
  };
  return edits;
}

TEST(FStringPacked, EveryEditWorksOnParsedCopiedAndAssignedValues) {
  const std::string start = Path(FString(kEditStart));
  ASSERT_EQ(start, "/C/A/B/Kick.wav");
  for (const Edit& edit : Edits()) {
    SCOPED_TRACE(edit.description);
    FString parsed(kEditStart);
    const FString original(kEditStart);
    FString copied(original);
    FString assigned("/Z/other/value.txt");
    assigned = original;
    for (FString* path : {&parsed, &copied, &assigned}) {
      edit.apply(*path);
      EXPECT_EQ(Path(*path), edit.path);
      EXPECT_EQ(HostPath(*path), edit.host);
      // The edited value copies like any other, and the copy is its own.
      FString again(*path);
      EXPECT_EQ(Fields(again), Fields(*path));
      ExpectSharesNothing(again, *path);
      path->Reset();
      EXPECT_EQ(Path(again), edit.path);
    }
    EXPECT_EQ(Path(original), start);
  }
}

// Values of every shape: parsed, edited and after folding.
std::vector<std::pair<std::string, FString>> Shapes() {
  std::vector<std::pair<std::string, FString>> shapes;
  for (const char* text :
       {"/C/Samples/Kick.wav", "C:\\", "C:", "/C", "Kick.wav", ".hidden", "Kick.", "A/B/", "//x",
        "/DRUX_D/A/VOLUME1/PIANO", "DA:VOL\\F", "HD:Samples::Kick.wav", "A/../x.wav", "/C/A/../",
        "/C/A/B/../../x", "A/../", "../A/../x", "/"}) {
    shapes.emplace_back(std::string("parsed ") + text, FString(text));
  }
  FString edited("/C/Samples/Kick.wav");
  edited.SetFile("Snare.aif", true);
  shapes.emplace_back("edited /C/Samples/Snare.aif", edited);
  FString emptied("/C/A/");
  emptied.SetParentDir();
  emptied.SetDrive(nullptr);
  shapes.emplace_back("edited to empty", emptied);
  return shapes;
}

// An edit may be handed a text of the very value it changes.
TEST(FStringPacked, EditsAcceptTextsOfTheSameValue) {
  const Edit cases[] = {
      {"SetDrive from the file name", [](FString& p) { p.SetDrive(p.GetFile()); },
       "/Kick/A/B/Kick.wav", "Kick:\\A\\B\\Kick.wav"},
      {"SetDrive from itself", [](FString& p) { p.SetDrive(p.GetDrive()); }, "/C/A/B/Kick.wav",
       "C:\\A\\B\\Kick.wav"},
      {"SetFile from a folder", [](FString& p) { p.SetFile(p.GetDirectory(0), true); }, "/C/A/B/A",
       "C:\\A\\B\\A"},
      {"SetFile from the extension", [](FString& p) { p.SetFile(p.GetExtension(), true); },
       "/C/A/B/wav", "C:\\A\\B\\wav"},
      {"SetExtension from itself", [](FString& p) { p.SetExtension(p.GetExtension()); },
       "/C/A/B/Kick.wav", "C:\\A\\B\\Kick.wav"},
      {"SetExtension from the drive", [](FString& p) { p.SetExtension(p.GetDrive()); },
       "/C/A/B/Kick.C", "C:\\A\\B\\Kick.C"},
      {"SetPath from a folder", [](FString& p) { p.SetPath(p.GetDirectory(1)); }, "/C/Kick.wav",
       "C:\\Kick.wav"},
      {"operator+= of the extension", [](FString& p) { p += p.GetExtension(); }, "/C/A/B/wav",
       "C:\\A\\B\\wav"},
      {"operator+= of the file name", [](FString& p) { p += p.GetFile(); }, "/C/A/B/Kick",
       "C:\\A\\B\\Kick"},
      {"SetSubDir from a file name holding folders",
       [](FString& p) {
         p.SetFile("Sub/Deeper/x.wav", false);
         p.SetSubDir(p.GetFile());
       },
       "/C/A/B/Sub/Deeper/Sub/Deeper/x.wav", "C:\\A\\B\\Sub\\Deeper\\Sub/Deeper/x.wav"},
      {"operator+= of a file name holding a folder",
       [](FString& p) {
         p.SetFile("Sub/x.aif", true);
         p += p.GetFile();
       },
       "/C/A/B/Sub/x", "C:\\A\\B\\Sub\\x"},
  };
  for (const Edit& edit : cases) {
    SCOPED_TRACE(edit.description);
    FString parsed(kEditStart);
    FString edited(kEditStart);
    edited.SetSubDir("X/");
    edited.SetParentDir();
    for (FString* path : {&parsed, &edited}) {
      edit.apply(*path);
      EXPECT_EQ(Path(*path), edit.path);
      EXPECT_EQ(HostPath(*path), edit.host);
    }
  }
}

TEST(FStringPacked, CopiesMatchTheirSourceAndShareNothing) {
  for (const auto& shape : Shapes()) {
    SCOPED_TRACE(shape.first);
    const FString& source = shape.second;
    const std::string fields = Fields(source);
    const std::string path = Path(source);
    const std::string host = HostPath(source);

    FString constructed(source);
    FString assigned("/E/some/thing.wav");
    assigned = source;
    FString chained(constructed);
    for (const FString* copy : {&constructed, &assigned, &chained}) {
      EXPECT_EQ(Fields(*copy), fields);
      EXPECT_EQ(Path(*copy), path);
      EXPECT_EQ(HostPath(*copy), host);
      ExpectSharesNothing(*copy, source);
    }
    // Editing or releasing one leaves the others as they were.
    constructed.SetSubDir("More/");
    constructed.SetExtension("x");
    assigned.Reset();
    EXPECT_EQ(Fields(source), fields);
    EXPECT_EQ(Fields(chained), fields);
    EXPECT_EQ(Path(assigned), PathTest::kNull);
  }
}

TEST(FStringPacked, SelfAssignmentKeepsTheValue) {
  for (auto& shape : Shapes()) {
    SCOPED_TRACE(shape.first);
    FString& path = shape.second;
    const std::string fields = Fields(path);
    const char* drive = path.GetDrive();
    FString& alias = path;
    path = alias;
    EXPECT_EQ(Fields(path), fields);
    EXPECT_EQ(path.GetDrive(), drive);  // nothing was released and copied again
  }
}

TEST(FStringPacked, FoldedParsesCopyAndEditLikeAnyOther) {
  struct Case {
    const char* text;
    const char* parsed;    // GetPath(true, true) after parsing
    const char* folders;   // after parsing, joined with "|"
    const char* extended;  // after SetSubDir("N/") and SetExtension("e")
  };
  const Case cases[] = {
      {"/C/A/../B/x.wav", "/C/B/x.wav", "B", "/C/B/N/x.e"},
      {"/C/A/B/../../x.wav", "/C/x.wav", "", "/C/N/x.e"},
      {"/C/A/../B/C/../", "/C/B/", "B", "/C/B/N/.e"},
      {"/C/../x.wav", "/C/../x.wav", "..", "/C/../N/x.e"},
      {"/C/A/../../x.wav", "/C/../x.wav", "..", "/C/../N/x.e"},
      {"../A/../x", "../A/../x", "..|A|..", "../A/../N/x.e"},
      {"A/../x.wav", "x.wav", "", "N/x.e"},
      {"A/B/../../", PathTest::kNull, "", "N/.e"},
      {"HD:A::B:C::Kick.wav", "/HD/B/Kick.wav", "B", "/HD/B/N/Kick.e"},
      {"C:\\A\\..\\B\\..\\", "/C/", "", "/C/N/.e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FString path(c.text);
    EXPECT_EQ(Path(path), c.parsed);
    EXPECT_EQ(PathTest::Folders(path), c.folders);
    FString copy(path);
    EXPECT_EQ(Fields(copy), Fields(path));
    copy.SetSubDir("N/");
    copy.SetExtension("e");
    EXPECT_EQ(Path(copy), c.extended);
    EXPECT_EQ(Path(path), c.parsed);
    // Parsing again over a value releases what it held (the leak check sees the rest).
    path.Set(c.text);
    EXPECT_EQ(Path(path), c.parsed);
  }
}

TEST(FStringPacked, MakeAbsoluteCompletesAParsedValue) {
  KelvoTest::TempDrive drive;
  ASSERT_NE(drive.Letter(), '\0');
  drive.MakeFolder("Samples/Kits");
  std::string start(8192, '\0');
  ASSERT_NE(getcwd(&start[0], start.size()), nullptr);
  ASSERT_EQ(chdir(drive.Path("Samples/Kits").c_str()), 0);

  const std::string root = "/" + std::string(1, drive.Letter()) + "/";
  struct Case {
    const char* text;
    bool answer;
    std::string result;
  };
  const Case cases[] = {
      {"Sub/Deeper/x.wav", true, root + "Samples/Kits/Sub/Deeper/x.wav"},
      {"../../Other/x.wav", true, root + "Other/x.wav"},
      {"../../../x.wav", false, root + "../x.wav"},
      {"x.wav", true, root + "Samples/Kits/x.wav"},
      {"Sub/", true, root + "Samples/Kits/Sub/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FString path(c.text);
    const FString before(path);
    EXPECT_EQ(path.MakeAbsolute(), c.answer);
    EXPECT_EQ(Path(path), c.result);
    EXPECT_EQ(Path(before), Path(FString(c.text)));
    FString copy(path);
    EXPECT_EQ(Fields(copy), Fields(path));
    path.SetParentDir();
    EXPECT_EQ(Path(copy), c.result);
  }
  EXPECT_EQ(chdir(start.c_str()), 0);
}

}  // namespace
