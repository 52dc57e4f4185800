// kelvo help: the command list, or one command's usage, from the command table.
#include "Commands.h"

namespace KelvoTool {

namespace {

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kHelpCommand, args, 0, 1, &status)) return status;
  if (args.operands.empty()) {
    PrintMainHelp(session.Out());
    return kExitOk;
  }
  // The lookup gives null for an unknown name, which must be caught before the dereference below
  // and ends as a usage error.
  const CommandInfo* command = FindCommand(args.operands[0]);
  if (command == nullptr) return UsageError(session, "no help for", args.operands[0]);
  PrintCommandHelp(session.Out(), *command);
  return kExitOk;
}

}  // namespace

// Run passes this record to CountOperands for its limits of zero to one operand, so its name is
// used before this definition; extern makes the const object visible to other sources.
extern const CommandInfo kHelpCommand = {
    "help",
    "show the usage of a command",
    "kelvo help [COMMAND]",
    "Without COMMAND lists the commands and the global options; with it shows the\n"
    "usage and the options of COMMAND, as \"kelvo COMMAND --help\" does.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
