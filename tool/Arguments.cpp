// Option parsing. Global options are all long ones but -q, which no command uses, so they can
// be taken out wherever they stand.
#include "Arguments.h"

#include <algorithm>

#include "AsciiCase.h"

namespace KelvoTool {

namespace {

// "--name VALUE" or "--name=VALUE". Answers whether `arg` is option `name`; `value` is set when
// it is found, from the next argument when needed.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name,
               std::string* value, std::string* error) {
  const std::string& arg = args[*i];
  if (arg == name) {
    if (*i + 1 >= args.size()) {
      *error = "missing value for " + name;
      return true;
    }
    *value = args[++*i];
    return true;
  }
  if (arg.compare(0, name.size() + 1, name + "=") == 0) {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool SplitAssignment(const std::string& text, std::string* name, std::string* value) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  *name = text.substr(0, equals);
  *value = text.substr(equals + 1);
  return true;
}

// One letter, A to Z in either case: anything else can name no drive.
bool IsDriveLetter(const std::string& name) {
  return name.size() == 1 && AsciiUpper(name[0]) >= 'A' && AsciiUpper(name[0]) <= 'Z';
}

// The letter that `name` (without its "--") stands for in a list "name=l name=l ...", or '\0'.
char LongLetter(const std::string& longNames, const std::string& name) {
  const std::string wanted = name + "=";
  for (size_t at = 0; at < longNames.size();) {
    const size_t end = std::min(longNames.find(' ', at), longNames.size());
    if (end - at == wanted.size() + 1 && longNames.compare(at, wanted.size(), wanted) == 0) {
      return longNames[end - 1];
    }
    at = end + 1;
  }
  return '\0';
}

}  // namespace

bool ParseGlobalArgs(const std::vector<std::string>& args, GlobalArgs* out, std::string* error) {
  static const struct {
    const char* option;
    SetupStep::Kind kind;
    const char* form;
  } kSetup[] = {
      {"--cd", SetupStep::kDisc, "LETTER=IMAGE"},
      {"--drive", SetupStep::kFolder, "LETTER=FOLDER"},
      {"--macro", SetupStep::kMacro, "NAME=TEXT"},
  };
  bool ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (ended) {
      out->rest.push_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      out->rest.push_back(arg);
      continue;
    }
    if (arg == "-q" || arg == "--quiet") {
      out->quiet = true;
      continue;
    }
    if (arg == "--ignore-partitions") {
      out->ignorePartitions = true;
      continue;
    }
    if (arg == "--version") {
      out->version = true;
      continue;
    }
    if ((arg == "--help" || arg == "-h") && out->rest.empty()) {
      out->help = true;
      continue;
    }
    bool taken = false;
    for (const auto& setup : kSetup) {
      std::string value;
      if (!TakeValue(args, &i, setup.option, &value, error)) continue;
      if (!error->empty()) return false;
      SetupStep step{setup.kind, "", ""};
      const bool letter = setup.kind != SetupStep::kMacro;
      if (!SplitAssignment(value, &step.name, &step.text) || step.text.empty() ||
          (letter && !IsDriveLetter(step.name))) {
        *error = std::string("bad value for ") + setup.option + " (" + setup.form + "): " + value;
        return false;
      }
      out->setup.push_back(step);
      taken = true;
      break;
    }
    if (taken) continue;
    if (out->rest.empty() && arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option: " + arg;
      return false;
    }
    out->rest.push_back(arg);
  }
  return true;
}

const std::string* CommandArgs::Value(char letter) const {
  const auto found = values.find(letter);
  return found == values.end() ? nullptr : &found->second;
}

bool ParseCommandArgs(const std::vector<std::string>& args, const std::string& flagLetters,
                      const std::string& valueLetters, CommandArgs* out, std::string* error,
                      const std::string& longNames) {
  bool ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (ended || arg.size() < 2 || arg[0] != '-') {
      out->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      ended = true;
      continue;
    }
    // Only the long form: "-h" is what du and ls mean by human sizes elsewhere, and taking it
    // for help would answer a request the command cannot do with status 0.
    if (arg == "--help") {
      out->help = true;
      continue;
    }
    if (arg[1] == '-') {
      const size_t equals = arg.find('=');
      const char letter = LongLetter(longNames, arg.substr(2, equals - 2));
      const bool takesValue = letter != '\0' && valueLetters.find(letter) != std::string::npos;
      if (letter == '\0' || (!takesValue && equals != std::string::npos)) {
        *error = "unknown option: " + arg;
        return false;
      }
      if (!takesValue) {
        if (!out->Has(letter)) out->flags += letter;
      } else if (equals != std::string::npos) {
        out->values[letter] = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        out->values[letter] = args[++i];
      } else {
        *error = "missing value for " + arg;
        return false;
      }
      continue;
    }
    for (size_t at = 1; at < arg.size(); ++at) {
      const char letter = arg[at];
      if (valueLetters.find(letter) != std::string::npos) {
        if (at + 1 < arg.size()) {
          out->values[letter] = arg.substr(at + 1);
        } else if (i + 1 < args.size()) {
          out->values[letter] = args[++i];
        } else {
          *error = std::string("missing value for -") + letter;
          return false;
        }
        break;
      }
      if (flagLetters.find(letter) == std::string::npos) {
        *error = std::string("unknown option: -") + letter;
        return false;
      }
      if (!out->Has(letter)) out->flags += letter;
    }
  }
  return true;
}

}  // namespace KelvoTool
