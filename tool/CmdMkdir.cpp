// kelvo mkdir: a folder made with Create, with any missing parents.
#include <kelvo/FString.h>

#include <cerrno>

#include "Commands.h"
#include "HostChecks.h"
#include "PathArgs.h"

namespace KelvoTool {

namespace {

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kMkdirCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  Kelvo::FString path;
  // A place inside an image is one on its disc, which is read-only.
  if (!ResolvePath(session, text, &path, Images::kInsideDiscs) ||
      !RequireHostPath(session, text, path)) {
    return session.Status();
  }
  if (path.isFile()) ToFolderForm(&path);
  if (path.Exists()) {
    session.Fail("already exists", text);
  } else {
    errno = 0;
    if (!path.Create(false)) session.FailBecause("cannot make the folder " + text, errno);
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kMkdirCommand = {
    "mkdir",
    "make a folder, with any missing parents",
    "kelvo mkdir PATH",
    "Makes the folder PATH and every missing folder above it.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
