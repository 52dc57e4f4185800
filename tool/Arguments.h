// The command line: the global options, which may stand anywhere before "--", and the options
// and operands of one command.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace KelvoTool {

// A drive or macro set up by a global option, applied in command-line order.
struct SetupStep {
  enum Kind { kDisc, kFolder, kMacro };
  Kind kind;
  std::string name;  // the drive letter, or the macro's name
  std::string text;  // the image, the folder, or the macro's text
};

struct GlobalArgs {
  bool quiet = false;
  bool ignorePartitions = false;
  bool help = false;
  bool version = false;
  std::vector<SetupStep> setup;
  std::vector<std::string> rest;  // the command and its own arguments
};

// Takes the global options out of `args` (argv without the program name). False, with `error`
// holding the line to print, when one is malformed.
bool ParseGlobalArgs(const std::vector<std::string>& args, GlobalArgs* out, std::string* error);

struct CommandArgs {
  bool help = false;
  std::string flags;  // the flag letters given, each once
  std::map<char, std::string> values;
  std::vector<std::string> operands;

  bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
  // The value given with option `letter`, or null.
  const std::string* Value(char letter) const;
};

// Reads a command's arguments: `flagLetters` take no value, `valueLetters` one (-p VALUE or
// -pVALUE); flags combine (-rl); "--" ends the options; --help asks for help (-h is a letter
// like any other, unknown to every command). `longNames` gives long spellings of letters, as
// "name=l name=l ...": --name stands for -l (--name VALUE or --name=VALUE for a value letter).
// False, with `error` set, on an unknown option or a missing value.
bool ParseCommandArgs(const std::vector<std::string>& args, const std::string& flagLetters,
                      const std::string& valueLetters, CommandArgs* out, std::string* error,
                      const std::string& longNames = "");

}  // namespace KelvoTool
