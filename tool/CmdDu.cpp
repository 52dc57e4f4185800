// kelvo du: the size of a file or of a whole folder tree, in bytes. A host tree is measured
// with GetSize; sampler listings carry no sizes, so a disc's files are opened to measure them.
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>

#include <cerrno>
#include <string>

#include "Commands.h"
#include "Format.h"
#include "HostChecks.h"
#include "Interrupt.h"
#include "PathArgs.h"
#include "SamplerPlace.h"
#include "UnreadFolders.h"

namespace KelvoTool {

namespace {

int64_t SamplerTreeSize(Session& session, const std::string& text, const Kelvo::FString& folder) {
  int64_t total = 0;
  Kelvo::FStat record;
  Kelvo::FScan scan(folder, &record, 0x6, "*");
  while (Kelvo::FStat* entry = scan.Next()) {
    if (Interrupted()) {
      session.Fail("interrupted", text);
      break;
    }
    Kelvo::FString file(folder);
    file += entry->name;
    errno = 0;
    const int64_t size = SamplerFileSize(file);
    if (size < 0) {
      session.FailBecause("cannot open " + JoinForDisplay(text, entry->name), errno);
    } else {
      total += size;
    }
  }
  ReportUnreadFolders(session, text, scan);
  return total;
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kDuCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path)) return session.Status();
  int64_t size = 0;
  if (path.IsDruxPath()) {
    SamplerPlace place;
    if (!LocateSamplerPlace(session, text, path, &place)) return session.Status();
    size = place.level == SamplerPlace::kFile ? SamplerFileSize(path)
                                              : SamplerTreeSize(session, text, path);
  } else {
    if (!RequireExisting(session, text, path)) return session.Status();
    size = path.GetSize();
    // A folder the walk could not read leaves the sum short: each one is named.
    if (size < 0) ReportUnreadFoldersOf(session, text, path);
  }
  if (!session.Failed()) {
    std::fprintf(session.Out(), "%lld\t%s\n", static_cast<long long>(size),
                 Printable(text).c_str());
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kDuCommand = {
    "du",
    "total size of a file or folder tree",
    "kelvo du PATH",
    "Prints the size in bytes of the file PATH, or the sum of the sizes of every file in\n"
    "the tree below the folder PATH, then a tab and PATH. On a sampler disc every file\n"
    "counts with its full size.\n",
    "",
    "",
    Run,
};

}  // namespace KelvoTool
