// kelvo rm: a file, an empty folder, or with -r a whole tree, removed with Delete.
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>

#include <cerrno>

#include "Commands.h"
#include "HostChecks.h"
#include "PathArgs.h"

namespace KelvoTool {

namespace {

bool HasEntries(const Kelvo::FString& folder) {
  Kelvo::FScan scan(folder, nullptr, 0x3, "*");
  return scan.Next() != nullptr;
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kRmCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  Kelvo::FString path;
  // A place inside an image is one on its disc, which is read-only.
  if (!ResolvePath(session, text, &path, Images::kInsideDiscs) ||
      !RequireHostPath(session, text, path) || !RequireExisting(session, text, path)) {
    return session.Status();
  }
  if (!path.isFile() && path.GetDirCount() == 0) {
    session.Fail("will not remove a drive's root folder", text);
    return session.Status();
  }
  const bool folder = IsHostFolder(path);
  errno = 0;
  if (path.Delete(folder && args.Has('r'))) return session.Status();
  const int error = errno;
  Kelvo::FStat record;
  if (!folder) {
    const bool readOnly = path.Stat(&record) != nullptr && record.IsRDOnly();
    if (readOnly) {
      session.Fail("read-only, not removed", text);
    } else {
      session.FailBecause("cannot remove " + text, error);
    }
  } else if (!args.Has('r') && HasEntries(path)) {
    session.Fail("folder not empty (remove it with -r)", text);
  } else if (args.Has('r') && HasEntries(path)) {
    session.Fail("read-only files stay, and the folders that hold them", text);
  } else {
    session.FailBecause("cannot remove " + text, error);
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kRmCommand = {
    "rm",
    "remove a file or folder",
    "kelvo rm [-r] PATH",
    "Removes the file PATH, or the empty folder PATH: an empty folder holds nothing to\n"
    "lose, so it goes without -r (what coreutils keeps for rmdir). Read-only files are\n"
    "never removed.\n"
    "  -r  remove a folder with its whole tree (links are removed, never what they\n"
    "      point to); read-only files stay, with the folders that hold them\n",
    "r",
    "",
    Run,
};

}  // namespace KelvoTool
