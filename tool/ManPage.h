// The documents made from the tool's help texts at build time, so that they never disagree
// with `kelvo help`: the man page kelvo(1) and the bash completion script.
#pragma once

#include <string>

namespace KelvoTool {

// kelvo(1) in roff.
std::string ManPage();

// The bash completion script for kelvo: commands, options, and image files or folders where
// a command or option takes one.
std::string BashCompletion();

}  // namespace KelvoTool
