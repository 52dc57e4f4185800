// The tool's help, version and usage errors: what a user types first, and the one-line answer
// with status 2 to a command line that cannot be understood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/ToolFixture.h"

namespace KelvoTest {
namespace {

const char* const kCommands[] = {"drives", "ls",    "info", "cat",     "cp",    "mv",
                                 "rm",     "mkdir", "du",   "extract", "mkdisc"};

using ToolUsage = ToolTest;

TEST_F(ToolUsage, VersionIsTheLibrarysOwn) {
  const ToolResult result = Run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("kelvo ") + KELVO_PROJECT_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(ToolUsage, HelpListsEveryCommandAndEachCommandHasItsUsage) {
  const ToolResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.rfind("usage: kelvo [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n", 0), 0u);
  EXPECT_EQ(Run({"help"}).out, help.out);
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos);
    const ToolResult own = Run({command, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out.rfind(std::string("usage: kelvo ") + command, 0), 0u) << own.out;
    EXPECT_EQ(Run({"help", command}).out, own.out);
  }
  // help has its own usage too, and is listed with the others.
  const ToolResult own = Run({"help", "--help"});
  EXPECT_EQ(own.status, 0);
  EXPECT_EQ(own.out.rfind("usage: kelvo help [COMMAND]\n", 0), 0u) << own.out;
  EXPECT_EQ(Run({"help", "help"}).out, own.out);
  EXPECT_NE(help.out.find("\n  help "), std::string::npos);
  for (const char* option : {"--cd LETTER=IMAGE", "--drive LETTER=FOLDER", "--ignore-partitions",
                             "--macro NAME=TEXT", "-q, --quiet", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST_F(ToolUsage, ACommandLineThatCannotBeUnderstoodGetsOneLineAndStatusTwo) {
  Write("file", "x");
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "kelvo: no command given (see kelvo --help)"},
      {{"frob"}, "kelvo: unknown command: frob"},
      {{"--frob", "ls"}, "kelvo: unknown option: --frob"},
      {{"ls", "-x"}, "kelvo: unknown option: -x (see kelvo help ls)"},
      {{"ls", "--long"}, "kelvo: unknown option: --long (see kelvo help ls)"},
      {{"ls", "-p"}, "kelvo: missing value for -p (see kelvo help ls)"},
      {{"ls", "-d", "-f", "."}, "kelvo: -d and -f exclude each other"},
      {{"cat"}, "kelvo: missing operand for cat (usage: kelvo cat PATH)"},
      {{"cat", "a", "b"}, "kelvo: too many operands for cat (usage: kelvo cat PATH)"},
      {{"cp", "file"}, "kelvo: missing operand for cp (usage: kelvo cp [-r] [-f] SRC... DST)"},
      {{"drives", "x"}, "kelvo: too many operands for drives (usage: kelvo drives [--json])"},
      {{"--cd", "D", "drives"}, "kelvo: bad value for --cd (LETTER=IMAGE): D"},
      {{"--cd", "DE=x.img", "drives"}, "kelvo: bad value for --cd (LETTER=IMAGE): DE=x.img"},
      {{"--drive=S=", "drives"}, "kelvo: bad value for --drive (LETTER=FOLDER): S="},
      {{"--drive", "1=.", "drives"}, "kelvo: bad value for --drive (LETTER=FOLDER): 1=."},
      {{"--cd", "#=x.img", "drives"}, "kelvo: bad value for --cd (LETTER=IMAGE): #=x.img"},
      {{"help", "ls", "cp"}, "kelvo: too many operands for help (usage: kelvo help [COMMAND])"},
      {{"frob\x1b[2J"}, "kelvo: unknown command: frob?[2J"},
      {{"--macro", "=x", "drives"}, "kelvo: bad value for --macro (NAME=TEXT): =x"},
      {{"drives", "--cd"}, "kelvo: missing value for --cd"},
      {{"help", "frob"}, "kelvo: no help for: frob"},
      {{"extract", "-p", "*.S", "file", "out"},
       "kelvo: -p chooses from a folder, not from a file: file"},
      {{"mkdisc", "-l", "lower", "disc", "x.img"},
       "kelvo: bad label (name outside the disc's alphabet (0-9, A-Z, space, # + - .)): lower"},
  };
  // -h is no command's option: "du -h" asks for human sizes, which no command prints, so
  // it is refused rather than answered with the help and status 0. So is any unknown letter.
  for (const char* command : kCommands) {
    for (const char* option : {"-h", "-Z"}) {
      const ToolResult result = Run({command, option, "file"});
      SCOPED_TRACE(std::string(command) + " " + option);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, std::string("kelvo: unknown option: ") + option + " (see kelvo help " +
                                command + ")\n");
      EXPECT_EQ(result.out, "");
    }
  }
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    const ToolResult result = Run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.line + "\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});  // nothing was made
}

TEST_F(ToolUsage, GlobalOptionsStandAnywhereBeforeTheEndOfOptions) {
  Write("-q", "a file named like an option");
  // -q before and after the command; after "--" it is a path.
  EXPECT_EQ(Run({"-q", "ls", "-q"}).status, 0);
  const ToolResult named = Run({"ls", "--", "-q"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "-q\n");
}

}  // namespace
}  // namespace KelvoTest
