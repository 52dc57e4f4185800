// The command list and the help texts built from it.
#include "Commands.h"

#include "Format.h"

namespace KelvoTool {

namespace {

const CommandInfo* const kCommands[] = {
    &kDrivesCommand,
    &kLsCommand,
    &kInfoCommand,
    &kCatCommand,
    &kCpCommand,
    &kMvCommand,
    &kRmCommand,
    &kMkdirCommand,
    &kDuCommand,
    &kExtractCommand,
    &kMkdiscCommand,
    &kImageCommand,
    &kCheckCommand,
    &kConvertCommand,
#ifdef KELVO_TOOL_MOUNT
    // FUSE serves the mounts: built only where it was found, never on Windows.
    &kMountCommand,
    &kUmountCommand,
#endif
#ifndef _WIN32
    // watch waits on the notice descriptor, which Windows has not.
    &kWatchCommand,
#endif
    &kHelpCommand,
};

const char kGlobalHelp[] =
    "Global options (anywhere before \"--\"):\n"
    "  --cd LETTER=IMAGE      put the disc image IMAGE into CD-ROM drive LETTER\n"
    "  --drive LETTER=FOLDER  make LETTER a drive whose root is the host folder FOLDER\n"
    "  --ignore-partitions    list a disc's root as all its volumes (A/VOLUME/, ...)\n"
    "  --macro NAME=TEXT      replace #NAME# in paths by TEXT\n"
    "  -q, --quiet            no progress bar and no summaries\n"
    "  --version              print the library's version\n"
    "  -h, --help             show this help (COMMAND --help: that command's)\n"
    "\n"
    "Paths:\n"
    "  A disc image (.iso, .img, .bin, .cue, .nrg, .ccd, .mds, .toc) stands for the\n"
    "  root of its disc, and IMAGE/A/VOLUME/NAME.S for a file on it; the image goes\n"
    "  into the first free CD-ROM drive from D: on. Sampler discs read as\n"
    "  /DRUX_D/A/VOLUME/NAME.S (drive D, partition A) or in the short forms\n"
    "  DA:VOLUME\\NAME.S and DRUXD:A:VOLUME:NAME.S.\n"
    "  A text holding \":\", \"\\\" or \"#\", or starting with /DRUX or with one letter\n"
    "  between slashes (/C/...), is read in the library's syntaxes (C:\\Samples\\kick.wav);\n"
    "  anything else is a host path, absolute or relative to the current folder.\n"
    "\n"
    "Exit status: 0 done, 1 an operation failed, 2 the command line is wrong.\n";

}  // namespace

const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo* command : kCommands) {
    if (name == command->name) return command;
  }
  return nullptr;
}

void PrintMainHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: kelvo [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n"
               "\n"
               "Lists, copies and extracts files on host drives and on sampler disc images.\n"
               "\n"
               "Commands:\n");
  for (const CommandInfo* command : kCommands) {
    std::fprintf(out, "  %-9s %s\n", command->name, command->summary);
  }
  std::fprintf(out, "\n%s", kGlobalHelp);
  std::fprintf(out, "\nSee 'kelvo help COMMAND' for the options of each command.\n");
}

void PrintCommandHelp(std::FILE* out, const CommandInfo& command) {
  std::fprintf(out, "usage: %s\n\n%s", command.usage, command.details);
}

int UsageError(Session& session, const std::string& what, const std::string& arg) {
  if (arg.empty()) {
    std::fprintf(session.Err(), "kelvo: %s\n", what.c_str());
  } else {
    std::fprintf(session.Err(), "kelvo: %s: %s\n", what.c_str(), Printable(arg).c_str());
  }
  return kExitUsage;
}

bool CountOperands(Session& session, const CommandInfo& command, const CommandArgs& args, int least,
                   int most, int* status) {
  const int count = int(args.operands.size());
  if (count >= least && (most < 0 || count <= most)) return true;
  const std::string what = count < least ? "missing operand for" : "too many operands for";
  *status = UsageError(session, what + " " + command.name + " (usage: " + command.usage + ")");
  return false;
}

}  // namespace KelvoTool
