// The subcommands: each one's name, help texts, options and the function that runs it. Every
// command lives in a file of its own (Cmd*.cpp) and defines its entry here.
#pragma once

#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Session.h"

namespace KelvoTool {

struct CommandInfo {
  const char* name;
  const char* summary;  // one line for the command list
  const char* usage;    // the synopsis, such as "kelvo du PATH"
  const char* details;  // what it does and what each option means, one line each
  const char* flags;    // option letters without a value
  const char* values;   // option letters that take a value
  int (*run)(Session& session, const CommandArgs& args);
  const char* longNames = "";  // long spellings of the letters: "name=l name=l ..."
};

extern const CommandInfo kDrivesCommand;
extern const CommandInfo kLsCommand;
extern const CommandInfo kInfoCommand;
extern const CommandInfo kCatCommand;
extern const CommandInfo kCpCommand;
extern const CommandInfo kMvCommand;
extern const CommandInfo kRmCommand;
extern const CommandInfo kMkdirCommand;
extern const CommandInfo kDuCommand;
extern const CommandInfo kExtractCommand;
extern const CommandInfo kMkdiscCommand;
extern const CommandInfo kHelpCommand;
extern const CommandInfo kImageCommand;
extern const CommandInfo kCheckCommand;
extern const CommandInfo kConvertCommand;
#ifdef KELVO_TOOL_MOUNT
extern const CommandInfo kMountCommand;
extern const CommandInfo kUmountCommand;
#endif
#ifndef _WIN32
extern const CommandInfo kWatchCommand;
#endif

// The command called `name`, or null.
const CommandInfo* FindCommand(const std::string& name);

// `kelvo --help`: every command and the global options.
void PrintMainHelp(std::FILE* out);
// `kelvo CMD --help` and `kelvo help CMD`.
void PrintCommandHelp(std::FILE* out, const CommandInfo& command);

// A usage error: "kelvo: <what>: <arg>" (or "kelvo: <what>") on the error stream; answers
// kExitUsage.
int UsageError(Session& session, const std::string& what, const std::string& arg = "");
// Checks the number of operands; a usage error naming the command when it is outside
// `least` .. `most` (most < 0: no upper bound).
bool CountOperands(Session& session, const CommandInfo& command, const CommandArgs& args, int least,
                   int most, int* status);

}  // namespace KelvoTool
