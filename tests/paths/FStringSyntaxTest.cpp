// Parsing of every accepted syntax into drive, folders, file name, extension and sampler mark,
// and the two renderings of the result.
#include <gtest/gtest.h>

#include <cstring>

#include "PathTestText.h"
#include "kelvo/FString.h"

namespace {

using Kelvo::FString;
using PathTest::kNull;

enum class Parser { kSet, kSetOS };

struct SyntaxCase {
  Parser parser;
  const char* text;
  const char* drive;    // kNull: none
  const char* folders;  // joined with "|"
  const char* file;
  const char* ext;
  bool drux;
  const char* path;      // GetPath(true, true)
  const char* hostPath;  // GetPath_OS(true, true)
};

constexpr Parser S = Parser::kSet;
constexpr Parser OS = Parser::kSetOS;

const SyntaxCase kCases[] = {
    // Internal syntax.
    {S, "/C/Samples/Kick.wav", "C", "Samples", "Kick", "wav", false, "/C/Samples/Kick.wav",
     "C:\\Samples\\Kick.wav"},
    {S, "Samples/Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {S, "/C/Samples/", "C", "Samples", kNull, kNull, false, "/C/Samples/", "C:\\Samples\\"},
    {S, "/C/Samples", "C", "", "Samples", kNull, false, "/C/Samples", "C:\\Samples"},
    {S, "/", kNull, "", kNull, kNull, false, kNull, "\\"},
    // An unclosed first component is the drive alone.
    {S, "/C", "C", "", kNull, kNull, false, "/C/", "C:\\"},
    {S, "/C//x", "C", "", "x", kNull, false, "/C//x", "C:\\\\x"},
    {S, "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true,
     "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D:\\A\\VOLUME1\\PIANO"},
    {S, "/DRUXOTHER/x", "DRUXOTHER", "", "x", kNull, true, "/DRUXOTHER/x", "DRUXOTHER:\\x"},
    {S, "/drux_d/x", "drux_d", "", "x", kNull, false, "/drux_d/x", "drux_d:\\x"},
    // Last component: only the last dot counts; a trailing dot gives no extension.
    {S, "a.b.c", kNull, "", "a.b", "c", false, "a.b.c", "\\a.b.c"},
    {S, "Kick.", kNull, "", "Kick", kNull, false, "Kick", "\\Kick"},
    {S, ".hidden", kNull, "", "", "hidden", false, ".hidden", "\\.hidden"},
    // Folding of "..".
    {S, "/C/A/../B/x.wav", "C", "B", "x", "wav", false, "/C/B/x.wav", "C:\\B\\x.wav"},
    {S, "/C/A/B/../../x.wav", "C", "", "x", "wav", false, "/C/x.wav", "C:\\x.wav"},
    {S, "/C/A/../../x.wav", "C", "..", "x", "wav", false, "/C/../x.wav", "C:\\..\\x.wav"},
    {S, "/C/../x.wav", "C", "..", "x", "wav", false, "/C/../x.wav", "C:\\..\\x.wav"},
    {S, "../x.wav", kNull, "..", "x", "wav", false, "../x.wav", "\\..\\x.wav"},
    {S, "/C/./x", "C", ".", "x", kNull, false, "/C/./x", "C:\\.\\x"},
    // Windows syntax.
    {S, "C:\\Samples\\Sub\\Kick.wav", "C", "Samples|Sub", "Kick", "wav", false,
     "/C/Samples/Sub/Kick.wav", "C:\\Samples\\Sub\\Kick.wav"},
    {S, "C:/Samples/Sub/Kick.wav", "C", "Samples|Sub", "Kick", "wav", false,
     "/C/Samples/Sub/Kick.wav", "C:\\Samples\\Sub\\Kick.wav"},
    {S, "C:\\", "C", "", kNull, kNull, false, "/C/", "C:\\"},
    {S, "C:\\\\x", "C", "", "x", kNull, false, "/C//x", "C:\\\\x"},
    {S, "C://x", "C", "", "x", kNull, false, "/C/x", "C:\\x"},
    {S, "\\Samples\\Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {S, "Samples\\Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {S, "\\", kNull, "", kNull, kNull, false, kNull, "\\"},
    {S, "DRUX_D:\\A\\VOLUME1\\PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true,
     "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D:\\A\\VOLUME1\\PIANO"},
    {S, "Archive:\\x.wav", "Archive", "", "x", "wav", false, "/Archive/x.wav", "Archive:\\x.wav"},
    // Mac syntax.
    {S, "Studio:Samples:Kick.wav", "Studio", "Samples", "Kick", "wav", false,
     "/Studio/Samples/Kick.wav", "Studio:\\Samples\\Kick.wav"},
    {S, "HD:Samples:", "HD", "Samples", kNull, kNull, false, "/HD/Samples/", "HD:\\Samples\\"},
    {S, ":Samples:Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {S, "::Samples:Kick.wav", kNull, "..|Samples", "Kick", "wav", false, "../Samples/Kick.wav",
     "\\..\\Samples\\Kick.wav"},
    {S, ":::X", kNull, "..|..", "X", kNull, false, "../../X", "\\..\\..\\X"},
    {S, "HD:Samples::Kick.wav", "HD", "", "Kick", "wav", false, "/HD/Kick.wav", "HD:\\Kick.wav"},
    {S, "A::", "A", "..", kNull, kNull, false, "/A/../", "A:\\..\\"},
    {S, "HD:A:B", "HD", "A", "B", kNull, false, "/HD/A/B", "HD:\\A\\B"},
    {S, "C:", "C", "", kNull, kNull, false, "/C/", "C:\\"},
    {S, "C:Folder", "C", "", "Folder", kNull, false, "/C/Folder", "C:\\Folder"},
    {S, "DRUX_D:A:VOLUME1:PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true,
     "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D:\\A\\VOLUME1\\PIANO"},
    // Sampler short form, DOS style: drive letter, partition letter, ":".
    {S, "DA:VOLUME1\\PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true, "/DRUX_D/A/VOLUME1/PIANO",
     "DRUX_D:\\A\\VOLUME1\\PIANO"},
    {S, "DB:\\VOL\\F", "DRUX_D", "B|VOL", "F", kNull, true, "/DRUX_D/B/VOL/F",
     "DRUX_D:\\B\\VOL\\F"},
    {S, "DA:", "DRUX_D", "A", kNull, kNull, true, "/DRUX_D/A/", "DRUX_D:\\A\\"},
    {S, "DA:VOLUME1\\", "DRUX_D", "A|VOLUME1", kNull, kNull, true, "/DRUX_D/A/VOLUME1/",
     "DRUX_D:\\A\\VOLUME1\\"},
    {S, "da:x", "DRUX_d", "a", "x", kNull, true, "/DRUX_d/a/x", "DRUX_d:\\a\\x"},
    {S, "HD:Kick", "DRUX_H", "D", "Kick", kNull, true, "/DRUX_H/D/Kick", "DRUX_H:\\D\\Kick"},
    // Sampler short form, Mac style; characters past the end of a short text are absent.
    {S, "DRUXD:A:VOLUME1:PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true,
     "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D:\\A\\VOLUME1\\PIANO"},
    {S, "DRUXD:A:", "DRUX_D", "A", kNull, kNull, true, "/DRUX_D/A/", "DRUX_D:\\A\\"},
    {S, "DRUXD:A:VOLUME1::PIANO", "DRUX_D", "A", "PIANO", kNull, true, "/DRUX_D/A/PIANO",
     "DRUX_D:\\A\\PIANO"},
    {S, "DRUXD:", "DRUX_D", "", kNull, kNull, true, "/DRUX_D/", "DRUX_D:\\"},
    {S, "DRUX:", "DRUX_", "", kNull, kNull, true, "/DRUX_//", "DRUX_:\\\\"},
    // Host syntax through Set_OS.
    {OS, "C:\\Samples\\Kick.wav", "C", "Samples", "Kick", "wav", false, "/C/Samples/Kick.wav",
     "C:\\Samples\\Kick.wav"},
    {OS, "C:\\\\Samples\\\\Kick.wav", "C", "Samples", "Kick", "wav", false, "/C/Samples/Kick.wav",
     "C:\\Samples\\Kick.wav"},
    {OS, "\\Samples\\Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {OS, "Samples\\Kick.wav", kNull, "Samples", "Kick", "wav", false, "Samples/Kick.wav",
     "\\Samples\\Kick.wav"},
    {OS, "C:", "C", "", kNull, kNull, false, "/C/", "C:\\"},
    {OS, "C:\\", "C", "", kNull, kNull, false, "/C/", "C:\\"},
    {OS, "C:Folder\\x", "C", "Folder", "x", kNull, false, "/C/Folder/x", "C:\\Folder\\x"},
    {OS, "DRUX_D:\\A\\VOLUME1\\PIANO", "DRUX_D", "A|VOLUME1", "PIANO", kNull, true,
     "/DRUX_D/A/VOLUME1/PIANO", "DRUX_D:\\A\\VOLUME1\\PIANO"},
    {OS, "DB:\\VOL\\F", "DRUX_D", "B|VOL", "F", kNull, true, "/DRUX_D/B/VOL/F",
     "DRUX_D:\\B\\VOL\\F"},
    {OS, "Archive:\\x.wav", "Archive", "", "x", "wav", false, "/Archive/x.wav", "Archive:\\x.wav"},
    {OS, "HD:Samples:Kick.wav", "HD", "Samples", "Kick", "wav", false, "/HD/Samples/Kick.wav",
     "HD:\\Samples\\Kick.wav"},
    {OS, "\\", kNull, "", kNull, kNull, false, kNull, "\\"},
};

FString Parse(const SyntaxCase& c) {
  FString path;
  if (c.parser == Parser::kSet) {
    path.Set(c.text);
  } else {
    path.Set_OS(c.text);
  }
  return path;
}

TEST(FStringSyntax, ParsesAndRendersEverySyntax) {
  for (const SyntaxCase& c : kCases) {
    SCOPED_TRACE(std::string(c.parser == Parser::kSet ? "Set " : "Set_OS ") + c.text);
    const FString path = Parse(c);
    EXPECT_EQ(PathTest::Text(path.GetDrive()), c.drive);
    EXPECT_EQ(path.isAbsolute(), std::string(c.drive) != kNull);
    EXPECT_EQ(PathTest::Folders(path), c.folders);
    EXPECT_EQ(PathTest::Text(path.GetFile()), c.file);
    EXPECT_EQ(path.isFile(), std::string(c.file) != kNull);
    EXPECT_EQ(PathTest::Text(path.GetExtension()), c.ext);
    EXPECT_EQ(path.hasExtension(), std::string(c.ext) != kNull);
    EXPECT_EQ(path.IsDruxPath(), c.drux);
    EXPECT_EQ(PathTest::Path(path), c.path);
    EXPECT_EQ(PathTest::HostPath(path), c.hostPath);
  }
}

bool HasEmptyFolder(const FString& path) {
  for (long i = 0; i < path.GetDirCount(); ++i) {
    if (!*path.GetDirectory(static_cast<int>(i))) return true;
  }
  return false;
}

// Parsing a rendering again gives the same value, from either syntax.
// In Windows syntax only "/" runs collapse: every "\" stays a separator of its own, so a mixed
// run keeps an empty folder name, wherever it stands and whatever was dropped before it.
TEST(FStringSyntax, MixedSeparatorRunsInWindowsSyntax) {
  const struct Case {
    const char* text;
    const char* path;  // GetPath(true, true)
    long dirCount;
  } cases[] = {
      {"C:\\/a", "/C//a", 1},
      {"C:/\\a", "/C//a", 1},
      {"C:\\\\/a", "/C///a", 2},
      {"C:\\//a", "/C//a", 1},
      {"C:\\a\\/b", "/C/a//b", 2},
      {"C:\\a/\\b", "/C/a//b", 2},
      {"C:\\a\\\\/b", "/C/a///b", 3},
      {"C:\\a\\//b", "/C/a//b", 2},
      {"C:\\a\\/", "/C/a//", 2},
      {"C:\\a/\\", "/C/a//", 2},
      {"C:\\a\\\\/", "/C/a///", 3},
      {"C:\\a\\//", "/C/a//", 2},
      // After a "/" run was dropped earlier in the text.
      {"C:\\a//x\\/b", "/C/a/x//b", 3},
      {"a//x\\/b", "a/x//b", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FString path;
    path.Set(c.text);
    EXPECT_EQ(PathTest::Path(path), c.path);
    EXPECT_EQ(path.GetDirCount(), c.dirCount);
    EXPECT_FALSE(path.IsDruxPath());
  }
}

TEST(FStringSyntax, RenderingsParseBackToTheSameValue) {
  for (const SyntaxCase& c : kCases) {
    const FString path = Parse(c);
    const std::string internal = PathTest::Path(path);
    if (internal == kNull) continue;
    SCOPED_TRACE(c.text);
    FString fromInternal(internal.c_str());
    EXPECT_EQ(PathTest::Path(fromInternal), internal);
    EXPECT_EQ(fromInternal.IsDruxPath(), path.IsDruxPath());
    // Host syntax collapses doubled separators, so empty folder names do not survive it; and a
    // two-character drive (HD:\x) reads back as the DOS-style sampler short form.
    if (HasEmptyFolder(path) || (path.GetDrive() && strlen(path.GetDrive()) == 2)) continue;
    FString fromHost;
    fromHost.Set_OS(PathTest::HostPath(path).c_str());
    EXPECT_EQ(PathTest::Path(fromHost), internal);
    EXPECT_EQ(fromHost.IsDruxPath(), path.IsDruxPath());
  }
}

}  // namespace
