// kelvo mv: one file or folder moved with Move2, which never replaces what is already there.
#include <kelvo/FString.h>

#include <cerrno>
#include <string>

#include "AsciiCase.h"
#include "Commands.h"
#include "HostChecks.h"
#include "PathArgs.h"

namespace KelvoTool {

namespace {

bool SameDrive(const Kelvo::FString& a, const Kelvo::FString& b) {
  return SameIgnoringCase(a.GetDrive() != nullptr ? a.GetDrive() : "",
                          b.GetDrive() != nullptr ? b.GetDrive() : "");
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kMvCommand, args, 2, 2, &status)) return status;
  const std::string& sourceText = args.operands[0];
  const std::string& destinationText = args.operands[1];
  Kelvo::FString source;
  Kelvo::FString target;
  // Places inside an image are on its disc, which is read-only.
  if (!ResolvePath(session, sourceText, &source, Images::kInsideDiscs) ||
      !RequireHostPath(session, sourceText, source) ||
      !RequireExisting(session, sourceText, source) ||
      !ResolvePath(session, destinationText, &target, Images::kInsideDiscs) ||
      !RequireHostPath(session, destinationText, target)) {
    return session.Status();
  }
  const bool folder = IsHostFolder(source);
  std::string targetText = destinationText;
  const std::string name = LastComponent(source);
  if (IsHostFolder(target) && !name.empty()) {
    target += (folder ? name + "/" : name).c_str();
    targetText = JoinForDisplay(destinationText, name);
  } else if (folder && target.isFile()) {
    ToFolderForm(&target);
  }
  if (target.Exists()) {
    session.Fail("already exists", targetText);
  } else if (folder && !SameDrive(source, target)) {
    // Across drives a folder would be copied and then stay: refused before anything changes.
    session.Fail("cannot move a folder to another drive (cp -r it, then rm -r it)", sourceText);
  } else {
    errno = 0;
    if (!source.Move2(target)) {
      session.FailBecause("cannot move " + sourceText + " to " + targetText, errno);
    }
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kMvCommand = {
    "mv",
    "move or rename a file or folder",
    "kelvo mv SRC DST",
    "Moves SRC to DST, or into the folder DST under its own name. Nothing that exists is\n"
    "ever replaced. A file moves across drives by a copy and a removal; a folder moves\n"
    "within its drive only.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
