// The host file commands: cp, mv, rm, mkdir, du and cat on temporary folders, and the path
// syntaxes they take (host paths, the library's syntaxes, --drive letters and --macro names).
// A refusal is one line and changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

class ToolFiles : public ToolTest {
 protected:
  void SetUp() override { Lay("src", kSource); }
  void MakeReadOnly(const std::string& relative) const {
    ASSERT_EQ(chmod(Path(relative).c_str(), 0444), 0);
  }

  const TreeSnapshot kSource = {{"a.wav", "alpha"}, {"sub/", ""}, {"sub/b.wav", "beta"}};
};

TEST_F(ToolFiles, CpCopiesFilesAndWithRWholeTrees) {
  EXPECT_EQ(Run({"cp", "src/a.wav", "one.wav"}).status, 0);
  EXPECT_EQ(Run({"cp", "src/a.wav", "new/"}).status, 0);  // a missing folder is made
  EXPECT_EQ(Run({"cp", "-r", "src", "tree"}).status, 0);  // tree does not exist: it is the copy
  EXPECT_EQ(Run({"cp", "-r", "src", "tree"}).status, 0);  // now it does: src goes into it
  Lay("many", {});
  EXPECT_EQ(Run({"cp", "src/a.wav", "src/sub/b.wav", "many"}).status, 0);
  EXPECT_EQ(Contents("one.wav"), "alpha");
  EXPECT_EQ(Tree("new"), (TreeSnapshot{{"a.wav", "alpha"}}));
  TreeSnapshot twice = kSource;
  for (const auto& entry : kSource) twice["src/" + entry.first] = entry.second;
  twice["src/"] = "";
  EXPECT_EQ(Tree("tree"), twice);
  EXPECT_EQ(Tree("many"), (TreeSnapshot{{"a.wav", "alpha"}, {"b.wav", "beta"}}));
  EXPECT_EQ(Tree("src"), kSource);
}

TEST_F(ToolFiles, CpKeepsWhatExistsUnlessForcedAndNeverReplacesReadOnlyFiles) {
  Write("dst/a.wav", "old");
  ExpectOneErrorLine(Run({"cp", "src/a.wav", "dst/a.wav"}), "already exists (use -f to replace it)",
                     "dst/a.wav");
  EXPECT_EQ(Contents("dst/a.wav"), "old");
  EXPECT_EQ(Run({"cp", "-f", "src/a.wav", "dst/a.wav"}).status, 0);
  EXPECT_EQ(Contents("dst/a.wav"), "alpha");

  // A tree copied into one that holds some of its files goes on past them, naming each.
  Write("merge/src/a.wav", "old");
  ExpectOneErrorLine(Run({"cp", "-r", "src", "merge"}), "already exists (use -f to replace it)",
                     Path("merge/src/a.wav"));
  EXPECT_EQ(Tree("merge/src"),
            (TreeSnapshot{{"a.wav", "old"}, {"sub/", ""}, {"sub/b.wav", "beta"}}));
  EXPECT_EQ(Run({"cp", "-r", "-f", "src", "merge"}).status, 0);
  EXPECT_EQ(Tree("merge/src"), kSource);

  Write("dst/ro.wav", "keep");
  MakeReadOnly("dst/ro.wav");
  ExpectOneErrorLine(Run({"cp", "-f", "src/a.wav", "dst/ro.wav"}), "read-only, not replaced",
                     "dst/ro.wav");
  EXPECT_EQ(Contents("dst/ro.wav"), "keep");
}

// Two sources of one name copied into one folder: the first stays, with -f too, and the
// second is named; a file or a tree alike.
TEST_F(ToolFiles, CpNeverReplacesWhatTheSameRunWrote) {
  Write("one/kick.wav", "first");
  Write("two/kick.wav", "second");
  Write("one/kit/snare.wav", "first snare");
  Write("two/kit/snare.wav", "second snare");
  const struct {
    std::vector<std::string> args;
    std::string file;
    std::string contents;
    std::string from;  // as the error line names them: a tree's entries by their host paths
    std::string named;
  } cases[] = {
      {{"cp", "-f", "one/kick.wav", "two/kick.wav", "files/"},
       "files/kick.wav",
       "first",
       "one/kick.wav",
       "files/kick.wav"},
      {{"cp", "-r", "-f", "one/kit", "two/kit", "trees/"},
       "trees/kit/snare.wav",
       "first snare",
       Path("one/kit/snare.wav"),
       Path("trees/kit/snare.wav")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ExpectOneErrorLine(Run(c.args), "not replaced: this copy wrote it from " + c.from, c.named);
    EXPECT_EQ(Contents(c.file), c.contents);
  }
}

TEST_F(ToolFiles, CpRefusals) {
  MakeDemoImage("demo.img");
  const struct {
    std::vector<std::string> args;
    const char* what;
    const char* path;
  } cases[] = {
      {{"cp", "src", "x"}, "a folder (copy it with -r)", "src"},
      {{"cp", "nosuch", "x"}, "no such file or folder", "nosuch"},
      {{"cp", "src/a.wav", "src/sub/b.wav", "x"}, "not a folder", "x"},
      {{"cp", "demo.img/A", "x"}, "cannot copy a sampler folder (use kelvo extract)", "demo.img/A"},
      {{"cp", "-r", "src", "src/sub"}, "cannot copy a folder into its own tree", "src"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectOneErrorLine(Run(c.args), c.what, c.path);
  }
  EXPECT_FALSE(Exists("x"));
  EXPECT_EQ(Tree("src"), kSource);
}

TEST_F(ToolFiles, CpTakesASampleOutOfADiscAndTheImageItselfAsAFile) {
  MakeDemoImage("demo.img");
  EXPECT_EQ(Run({"cp", "demo.img/A/KIT 1/KICK.S", "kick.s"}).status, 0);
  EXPECT_EQ(Contents("kick.s"), DemoDiscTree().at("A/KIT 1/KICK.S"));
  EXPECT_EQ(Run({"cp", "demo.img", "backup.img"}).status, 0);
  EXPECT_EQ(Contents("backup.img"), Contents("demo.img"));
}

TEST_F(ToolFiles, MvRenamesAndMovesButNeverReplaces) {
  EXPECT_EQ(Run({"mv", "src/a.wav", "src/c.wav"}).status, 0);
  Lay("dst", {});
  EXPECT_EQ(Run({"mv", "src/c.wav", "dst"}).status, 0);
  EXPECT_EQ(Run({"mv", "src/sub", "dst/folder"}).status, 0);
  EXPECT_EQ(Tree("dst"),
            (TreeSnapshot{{"c.wav", "alpha"}, {"folder/", ""}, {"folder/b.wav", "beta"}}));
  Write("src/d.wav", "delta");
  ExpectOneErrorLine(Run({"mv", "src/d.wav", "dst/c.wav"}), "already exists", "dst/c.wav");
  ExpectOneErrorLine(Run({"mv", "src/nosuch", "dst"}), "no such file or folder", "src/nosuch");
  // A folder on another drive letter would be copied and then stay: refused first.
  ExpectOneErrorLine(Run({"--drive", "S=" + Path("dst"), "mv", "src", "S:\\src"}),
                     "cannot move a folder to another drive (cp -r it, then rm -r it)", "src");
  EXPECT_EQ(Run({"--drive", "S=" + Path("dst"), "mv", "src/d.wav", "S:\\"}).status, 0);
  EXPECT_EQ(Contents("dst/d.wav"), "delta");
  EXPECT_EQ(Tree("src"), TreeSnapshot{});
}

TEST_F(ToolFiles, RmRemovesFilesAndWithRTreesButNeverReadOnlyFiles) {
  ExpectOneErrorLine(Run({"rm", "src"}), "folder not empty (remove it with -r)", "src");
  EXPECT_EQ(Run({"rm", "src/a.wav"}).status, 0);
  Lay("empty", {});
  EXPECT_EQ(Run({"rm", "empty"}).status, 0);
  MakeReadOnly("src/sub/b.wav");
  ExpectOneErrorLine(Run({"rm", "src/sub/b.wav"}), "read-only, not removed", "src/sub/b.wav");
  Write("src/other.wav", "x");
  ExpectOneErrorLine(Run({"rm", "-r", "src"}),
                     "read-only files stay, and the folders that hold them", "src");
  EXPECT_EQ(Tree("src"), (TreeSnapshot{{"sub/", ""}, {"sub/b.wav", "beta"}}));
  ExpectOneErrorLine(Run({"rm", "-r", "/"}), "will not remove a drive's root folder", "/");
  ExpectOneErrorLine(Run({"rm", "nosuch"}), "no such file or folder", "nosuch");
  MakeDemoImage("demo.img");
  ExpectOneErrorLine(Run({"--cd", "S=demo.img", "rm", "/DRUX_S/A/KIT 1/KICK.S"}),
                     "sampler discs are read-only", "/DRUX_S/A/KIT 1/KICK.S");
  EXPECT_EQ(Run({"rm", "demo.img"}).status, 0);  // an image is a file to rm
  EXPECT_FALSE(Exists("demo.img"));
}

TEST_F(ToolFiles, MkdirDuAndCat) {
  EXPECT_EQ(Run({"mkdir", "made/with/parents"}).status, 0);
  EXPECT_TRUE(Exists("made/with/parents"));
  ExpectOneErrorLine(Run({"mkdir", "made/with"}), "already exists", "made/with");
  EXPECT_EQ(Run({"du", "src"}).out, "9\tsrc\n");
  EXPECT_EQ(Run({"du", "src/a.wav"}).out, "5\tsrc/a.wav\n");
  ExpectOneErrorLine(Run({"du", "nosuch"}), "no such file or folder", "nosuch");
  EXPECT_EQ(Run({"cat", "src/sub/b.wav"}).out, "beta");
  ExpectOneErrorLine(Run({"cat", "src"}), "not a file", "src");
}

TEST_F(ToolFiles, ControlCharactersInNamesNeverReachTheTerminal) {
  Lay("odd", {{"a\x1b[31m.wav", "red"}, {"b\rc.wav", ""}});
  const ToolResult listed = Run({"ls", "odd"});
  EXPECT_EQ(listed.out, "a?[31m.wav\nb?c.wav\n");
  ExpectOneErrorLine(Run({"cat", "odd/x\x07.wav"}), "no such file or folder", "odd/x?.wav");
}

TEST_F(ToolFiles, PathsInEverySyntaxNameTheSameFile) {
  std::string windows = "C:" + Path("src/sub/b.wav");
  for (char& c : windows) c = c == '/' ? '\\' : c;
  const std::vector<std::string> texts = {
      "src/sub/b.wav",
      "./src/../src/sub/b.wav",
      Path("src/sub/b.wav"),
      "/C" + Path("src/sub/b.wav"),
      windows,
      "src\\sub\\b.wav",
      "#TREE#/sub/b.wav",
      "#TREE#\\sub\\b.wav",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const ToolResult result = Run({"--macro", "TREE=" + Path("src"), "cat", text});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "beta");
  }
  const ToolResult lettered = Run({"--drive", "S=" + Path("src"), "cat", "S:\\sub\\b.wav"});
  EXPECT_EQ(lettered.out, "beta");
  ExpectOneErrorLine(Run({"--drive", "C=" + Path("src"), "drives"}),
                     "cannot mount drive C: (C: is the host's root folder and stays so)",
                     Path("src"));
  const ToolResult missing = Run({"--drive", "S=nosuch", "drives"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("kelvo: cannot mount drive S: (", 0), 0u) << missing.err;
  EXPECT_EQ(missing.err.substr(missing.err.size() - 10), "): nosuch\n") << missing.err;
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace KelvoTest
