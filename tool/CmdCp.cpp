// kelvo cp: files and folder trees copied with Copy2, a sampler file out of its disc too. The
// bar follows the folder copy's callback, which also stops the copy between files on Ctrl-C.
#include <kelvo/FSCopyInfo.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "Commands.h"
#include "Failure.h"
#include "HostChecks.h"
#include "Interrupt.h"
#include "OwnedText.h"
#include "PathArgs.h"
#include "Progress.h"
#include "SamplerPlace.h"
#include "UnreadFolders.h"

namespace KelvoTool {

namespace {

// The copy record and what its callback needs; the record comes first, so the callback finds
// the rest from the record it is handed.
struct CopyRun {
  Kelvo::FSCopyInfo info;
  Session* session;
  Progress* progress;
  bool replace;
  int64_t pending = 0;   // the size of the entry the callback let through last
  int64_t advanced = 0;  // the bytes of it the bar has counted already
  bool existed = false;  // whether that entry's destination was there before
  bool stopped = false;  // by Ctrl-C
  bool full = false;     // by a failure that every later entry would meet
  int failures = 0;      // entries named as failed so far
  bool more = false;     // whether sources follow the one being copied

  // The entry let through last is done: the bar counts what it has not counted of it yet.
  void EndOfEntry() {
    progress->Advance(pending - advanced);
    pending = 0;
    advanced = 0;
  }
};
static_assert(offsetof(CopyRun, info) == 0, "the callback reaches the run through its record");

// "cannot copy SRC to DST: why"; the copy that stops there says so.
void ReportCopyFailure(Session& session, const std::string& source, const std::string& target,
                       const Kelvo::FString& destination, int error, bool existed, bool more) {
  const bool stopping = more && FailsEveryLater(error);
  session.Fail("cannot copy " + source + " to " + target + ": " +
               CopyFailureReason(error, destination, existed) +
               (stopping ? " (stopped: nothing more can be written there)" : ""));
}

// A piece of a file is written: the bar moves on within the file, and Ctrl-C stops there.
int32_t DuringFile(CopyRun* run) {
  run->progress->Advance(run->info.itemDone - run->advanced);
  run->advanced = run->info.itemDone;
  if (!Interrupted()) return Kelvo::kCopyEntry;
  run->stopped = true;
  return Kelvo::kCopyStop;
}

int32_t AfterFailure(CopyRun* run, const Kelvo::FString* source,
                     const Kelvo::FString* destination) {
  Session& session = *run->session;
  run->pending = 0;
  run->advanced = 0;
  ReportCopyFailure(session, HostText(session, *source), HostText(session, *destination),
                    *destination, run->info.failure, run->existed, true);
  run->full = FailsEveryLater(run->info.failure);
  ++run->failures;
  return run->full ? Kelvo::kCopyStop : Kelvo::kCopyEntry;
}

int32_t BeforeEntry(Kelvo::FSCopyInfo* info, const Kelvo::FString* source,
                    const Kelvo::FString* destination) {
  CopyRun* run = reinterpret_cast<CopyRun*>(info);
  if (info->failure != 0) return AfterFailure(run, source, destination);
  if (info->itemDone > 0) return DuringFile(run);
  run->EndOfEntry();
  if (Interrupted()) {
    run->stopped = true;
    return Kelvo::kCopyStop;
  }
  if (!info->isFolder && !run->replace && destination->Exists()) {
    run->session->Fail("already exists (use -f to replace it)",
                       HostText(*run->session, *destination));
    return 1;  // skip it: existing files stay unless -f
  }
  run->existed = !info->isFolder && destination->Exists();
  run->pending = info->isFolder ? 0 : info->itemSize;
  return Kelvo::kCopyEntry;
}

struct Source {
  std::string text;
  Kelvo::FString path;
  bool folder;
};

// Checks one SRC; false after an error line.
bool TakeSource(Session& session, const std::string& text, bool recursive, Source* source) {
  source->text = text;
  if (!ResolvePath(session, text, &source->path, Images::kInsideDiscs)) return false;
  if (source->path.IsDruxPath()) {
    SamplerPlace place;
    if (!LocateSamplerPlace(session, text, source->path, &place)) return false;
    if (place.level != SamplerPlace::kFile) {
      session.Fail("cannot copy a sampler folder (use kelvo extract)", text);
      return false;
    }
    source->folder = false;
    return true;
  }
  if (!RequireExisting(session, text, source->path)) return false;
  source->folder = IsHostFolder(source->path);
  if (source->folder && !recursive) {
    session.Fail("a folder (copy it with -r)", text);
    return false;
  }
  return true;
}

void CopyOne(Session& session, const Source& source, const Kelvo::FString& target,
             const std::string& targetText, CopyRun* run) {
  if (source.folder) {
    if (target.isFile() || (target.Exists() && !IsHostFolder(target))) {
      session.Fail("not a folder", targetText);
      return;
    }
    const std::string from = TakeText(source.path.GetPath(false, false));
    if (TakeText(target.GetPath(false, false)).compare(0, from.size(), from) == 0) {
      session.Fail("cannot copy a folder into its own tree", source.text);
      return;
    }
    const int failuresBefore = run->failures;
    errno = 0;
    const bool whole = source.path.Copy2(target, &run->info);
    const int error = errno;
    run->EndOfEntry();
    // Each failed entry was named with its reason as it failed; a copy that failed before any
    // entry (its destination folder could not be made) is named here.
    if (run->stopped) {
      session.Fail("interrupted", source.text);
    } else if (!whole) {
      // The folders the copy's walk could not read are named one by one, as failed entries
      // were when they failed; a copy that failed in neither way is named here.
      const bool unread = ReportUnreadFoldersOf(session, source.text, source.path);
      if (!unread && run->failures == failuresBefore) {
        session.FailBecause("cannot copy every entry of " + source.text + " to " + targetText,
                            error);
        run->full = FailsEveryLater(error);
      }
    }
    return;
  }
  if (IsHostFolder(target)) {
    session.Fail("a folder is in the way", targetText);
    return;
  }
  if (target.Exists()) {
    Kelvo::FStat status;
    if (!run->replace) {
      session.Fail("already exists (use -f to replace it)", targetText);
      return;
    }
    if (target.Stat(&status) != nullptr && status.IsRDOnly()) {
      session.Fail("read-only, not replaced", targetText);
      return;
    }
  }
  const int64_t size = SizeForProgress(source.path);
  const bool existed = target.Exists();
  errno = 0;
  run->pending = size;
  if (!source.path.Copy2(target, &run->info)) {
    const int error = errno;
    run->pending = 0;
    run->advanced = 0;
    if (run->stopped) {
      session.Fail("interrupted", source.text);
      return;
    }
    ReportCopyFailure(session, source.text, targetText, target, error, existed, run->more);
    run->full = FailsEveryLater(error);
    return;
  }
  run->EndOfEntry();
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kCpCommand, args, 2, -1, &status)) return status;
  const std::string& destinationText = args.operands.back();
  Kelvo::FString destination;
  // A place inside an image is one on its disc, which is read-only.
  if (!ResolvePath(session, destinationText, &destination, Images::kInsideDiscs)) {
    return session.Status();
  }
  if (!RequireHostPath(session, destinationText, destination)) return session.Status();
  const bool intoFolder = IsHostFolder(destination) || !destination.isFile();
  if (args.operands.size() > 2 && !intoFolder) {
    session.Fail("not a folder", destinationText);
    return session.Status();
  }

  // Every source is checked first, and measured when a bar is drawn (measuring walks every tree
  // once more). Images are put into drives for one source at a time, so any number of them fit.
  const bool drawn = Progress::WantedOn(session.Err(), session.options.quiet);
  std::vector<std::string> sources;
  int64_t total = 0;
  for (size_t i = 0; i + 1 < args.operands.size(); ++i) {
    Source source;
    if (TakeSource(session, args.operands[i], args.Has('r'), &source)) {
      sources.push_back(args.operands[i]);
      total += drawn ? SizeForProgress(source.path) : 0;
    }
    session.drives.ReleaseImages();
  }
  Progress progress(session.Err(), drawn, total);
  session.ShowBar(&progress);
  CopyRun run;
  run.info.callback = BeforeEntry;
  run.info.flags = Kelvo::kCopyReportFailures | Kelvo::kCopyReportProgress |
                   (args.Has('f') ? uint32_t(Kelvo::kCopyReplace) : 0u);
  run.session = &session;
  run.progress = &progress;
  run.replace = args.Has('f');
  for (size_t i = 0; i < sources.size(); ++i) {
    run.more = i + 1 < sources.size();
    if (run.full) break;  // the line that stopped the copy said so
    if (Interrupted() || run.stopped) {
      session.Fail("interrupted", sources[i]);
      break;
    }
    Source source;
    if (!TakeSource(session, sources[i], args.Has('r'), &source)) continue;
    Kelvo::FString target(destination);
    std::string targetText = destinationText;
    const std::string name = LastComponent(source.path);
    if (intoFolder && !name.empty()) {
      target += (source.folder ? name + "/" : name).c_str();
      targetText = JoinForDisplay(destinationText, name);
    } else if (source.folder) {
      ToFolderForm(&target);
    }
    CopyOne(session, source, target, targetText, &run);
    session.drives.ReleaseImages();
  }
  progress.Finish();
  session.ShowBar(nullptr);
  return session.Status();
}

}  // namespace

extern const CommandInfo kCpCommand = {
    "cp",
    "copy files and folder trees",
    "kelvo cp [-r] [-f] SRC... DST",
    "Copies SRC to DST, or each SRC into the folder DST under its own name (DST is taken\n"
    "as a folder when it is one, ends with \"/\" or more than one SRC is given; missing\n"
    "folders are made). A sampler file copies out of its disc; whole sampler folders\n"
    "come out with kelvo extract. A copied file appears only when complete. Each entry\n"
    "that fails is named with the reason; a full or read-only destination stops the\n"
    "copy at the first.\n"
    "  -r  copy folders with their whole trees\n"
    "  -f  replace existing files (not read-only ones); without it they are kept and\n"
    "      named on the error stream\n",
    "rf",
    "",
    Run,
};

}  // namespace KelvoTool
