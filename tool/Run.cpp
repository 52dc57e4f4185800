// One run of the tool: reads the global options, sets up the drives and macros they ask for,
// and runs one subcommand.
#include "Run.h"

#include <kelvo/FString.h>
#include <kelvo/Version.h>

#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Commands.h"
#include "OwnedText.h"
#include "PathArgs.h"

namespace KelvoTool {

namespace {

// The host path that `text` names for a drive: an image for --cd, a folder for --drive.
bool HostPathOfText(Session& session, const std::string& text, std::string* hostPath) {
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path, Images::kFiles)) return false;
  if (!session.drives.HostPathOf(path, hostPath)) {
    session.Fail("not a host path", text);
    return false;
  }
  if (hostPath->size() > 1 && hostPath->back() == '/') hostPath->pop_back();
  return true;
}

// Macro texts stay alive for the whole run: the library keeps pointers to them.
std::list<std::string> g_macroTexts;

bool ApplySetup(Session& session, const SetupStep& step) {
  std::string hostPath;
  std::string error;
  switch (step.kind) {
    case SetupStep::kFolder:
      if (!HostPathOfText(session, step.text, &hostPath)) return false;
      if (!session.drives.MountFolder(step.name[0], hostPath, &error)) {
        session.Fail("cannot mount drive " + step.name + ": (" + error + ")", step.text);
        return false;
      }
      return true;
    case SetupStep::kDisc: {
      if (!HostPathOfText(session, step.text, &hostPath)) return false;
      if (!session.drives.InsertImage(step.name[0], hostPath, &error)) {
        session.Fail("cannot put the image into drive " + step.name + ": (" + error + ")",
                     step.text);
        return false;
      }
      return true;
    }
    case SetupStep::kMacro: {
      // A host path becomes host syntax, which the library reads wherever the macro stands.
      std::string text = step.text;
      if (!IsLibrarySyntax(text)) {
        Kelvo::FString path;
        if (!ResolvePath(session, text, &path, Images::kFiles)) return false;
        std::string rendered = TakeText(path.GetPath_OS(true, true));
        // A folder's rendering ends with "\"; "#LIB#\kick.wav" then reads as written.
        if (rendered.size() > 3 && rendered.back() == '\\') rendered.pop_back();
        text = rendered;
      }
      g_macroTexts.push_back(step.name);
      const char* name = g_macroTexts.back().c_str();
      g_macroTexts.push_back(text);
      if (!Kelvo::FString::AddMacro(name, g_macroTexts.back().c_str())) {
        session.Fail("cannot add the macro", step.name);
        return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

int RunTool(Session& session, const std::vector<std::string>& argv) {
  GlobalArgs global;
  std::string error;
  if (!ParseGlobalArgs(argv, &global, &error)) return UsageError(session, error);
  if (!global.rest.empty() && global.rest.front() == "--") global.rest.erase(global.rest.begin());
  if (global.version) {
    std::fprintf(session.Out(), "kelvo %s\n", Kelvo::Version());
    return kExitOk;
  }
  if (global.help) {
    PrintMainHelp(session.Out());
    return kExitOk;
  }
  if (global.rest.empty()) return UsageError(session, "no command given (see kelvo --help)");

  const std::string& name = global.rest.front();
  std::vector<std::string> rest(global.rest.begin() + 1, global.rest.end());
  const CommandInfo* command = FindCommand(name);
  if (command == nullptr) return UsageError(session, "unknown command", name);

  CommandArgs args;
  if (!ParseCommandArgs(rest, command->flags, command->values, &args, &error, command->longNames)) {
    return UsageError(session, error + " (see kelvo help " + command->name + ")");
  }
  if (args.help) {
    PrintCommandHelp(session.Out(), *command);
    return kExitOk;
  }

  session.options.quiet = global.quiet;
  session.options.ignorePartitions = global.ignorePartitions;
  for (const SetupStep& step : global.setup) {
    if (!ApplySetup(session, step)) return kExitFailed;
  }
  return command->run(session, args);
}

}  // namespace KelvoTool
