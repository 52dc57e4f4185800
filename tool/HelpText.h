// The tool's help texts taken apart into what the man page and the bash completion are made of:
// paragraphs with their heading, running text and option entries. The help texts stay the one
// source; nothing here holds a command's words of its own.
#pragma once

#include <string>
#include <vector>

#include "Commands.h"

namespace KelvoTool {

// One entry of an option or command list: "  -p PATTERNS  names matching ...".
struct HelpEntry {
  std::string term;  // "-p PATTERNS", "--cd LETTER=IMAGE", or a command's name
  std::string text;  // its description, continuation lines joined by spaces
};

// One paragraph of a help text (the lines up to a blank one).
struct HelpBlock {
  std::string heading;             // "Paths" for "Paths:" (main help only), else empty
  std::string lead;                // text after the heading on its line: "0 done, ..."
  std::vector<std::string> prose;  // lines of running text, without their indentation
  std::vector<HelpEntry> entries;
};

// Splits `text` into its paragraphs. With `headings`, a paragraph's first line "Name: ..."
// names it; an indented line "  TERM  text" is an entry when TERM starts with "-", or in a
// paragraph headed "Commands".
std::vector<HelpBlock> SplitHelp(const std::string& text, bool headings);

// What `kelvo --help` prints, split.
std::vector<HelpBlock> MainHelp();

// The paragraph of `blocks` headed `heading`, or null.
const HelpBlock* FindBlock(const std::vector<HelpBlock>& blocks, const std::string& heading);

// The commands `kelvo --help` lists, in its order (help itself, which has no entry, left out).
std::vector<const CommandInfo*> ListedCommands(const std::vector<HelpBlock>& mainHelp);

// The option words of an entry's term: "-q, --quiet" gives -q and --quiet, "-p PATTERNS" -p.
std::vector<std::string> OptionWords(const std::string& term);

// The operand names of a synopsis, in order: "kelvo cp [-r] [-f] SRC... DST" gives SRC... and
// DST, "kelvo ls [-r] [PATH...]" PATH... (options and their values left out).
std::vector<std::string> Operands(const std::string& usage);

}  // namespace KelvoTool
