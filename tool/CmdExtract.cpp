// kelvo extract: a Copy selection of SRC pasted into a host folder, planned first (for -n and
// the items left out); the paste's callback feeds the bar, keeps existing files unless -f,
// hears of failed items and stops between files on Ctrl-C.
#include <kelvo/DiscSectors.h>
#include <kelvo/FCutCopyParams.h>
#include <kelvo/FSDrux.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>
#include <kelvo/File.h>
#include <kelvo/VInfo.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AsciiCase.h"
#include "Commands.h"
#include "Format.h"
#include "HostChecks.h"
#include "Interrupt.h"
#include "OwnedText.h"
#include "PathArgs.h"
#include "Progress.h"
#include "RescueMap.h"
#include "Salvage.h"
#include "SamplerPlace.h"
#include "UnreadFolders.h"

namespace KelvoTool {

namespace {

using Kelvo::FCutCopyParams;

struct Item {
  std::string name;  // relative to the source folder; folders end with "/"
  bool folder = false;
  bool leftOut = false;  // the paste leaves it out: it would land outside DEST
  bool exists = false;   // something is at its destination already
  bool failed = false;
  bool unread = false;  // a folder the gathering could not read: named with its reason
  int64_t size = 0;     // a file's bytes
  Kelvo::FString destination;
  std::vector<ByteRange> mapLost;  // the bytes the rescue map says are lost; not pasted then
};

struct Gathering {
  bool single = false;  // one file, named exactly
  bool caseless = false;
  std::string name;
};

bool SameName(const std::string& a, const std::string& b, bool caseless) {
  return caseless ? SameIgnoringCase(a, b) : a == b;
}

int Gather(const char* item, unsigned long userData, int reason) {
  const Gathering* gathering = reinterpret_cast<const Gathering*>(userData);
  if (reason != FCutCopyParams::kReasonAppend) return FCutCopyParams::kAnswerProceed;
  // A pattern matches every name that starts with its stem; a single file is that file only.
  if (gathering->single && !SameName(item, gathering->name, gathering->caseless)) {
    return FCutCopyParams::kAnswerSkip;
  }
  return FCutCopyParams::kAnswerProceed;
}

struct PasteRun {
  std::vector<Item>* items;
  Progress* progress;
  bool replace;
  int next = 0;         // the index of the item the paste asks about next
  int64_t pending = 0;  // the bytes of the item the paste is working on
};

int OnPaste(const char* item, unsigned long userData, int reason) {
  PasteRun* run = reinterpret_cast<PasteRun*>(userData);
  if (reason == FCutCopyParams::kReasonFailed) {
    // Unread folders that are no item are told after the last one: they are named apart.
    Item* last = run->next > 0 ? &(*run->items)[size_t(run->next - 1)] : nullptr;
    if (last != nullptr && item != nullptr && last->name == item) last->failed = true;
    run->pending = 0;
    return FCutCopyParams::kAnswerProceed;
  }
  run->progress->Advance(run->pending);
  run->pending = 0;
  if (reason != FCutCopyParams::kReasonPaste || item == nullptr) {
    return FCutCopyParams::kAnswerProceed;
  }
  if (Interrupted()) return FCutCopyParams::kAnswerAbort;
  Item& planned = (*run->items)[size_t(run->next++)];
  if (planned.exists && !run->replace) return FCutCopyParams::kAnswerKeep;
  // The image holds zeros where the map says the copy lost sectors: not the file's bytes.
  if (!planned.mapLost.empty()) return FCutCopyParams::kAnswerSkip;
  if (!planned.folder && !planned.leftOut) run->pending = planned.size;
  return FCutCopyParams::kAnswerProceed;
}

bool Writes(const Item& item, bool replace) {
  return !item.leftOut && !item.folder && (!item.exists || replace);
}

// Where each item goes and what it costs.
std::vector<Item> Plan(const FCutCopyParams& selection, const Kelvo::FString& target) {
  std::vector<Item> items;
  for (int i = 0; i < selection.GetCount(); ++i) {
    Item item;
    item.name = selection.GetItem(i);
    item.folder = !item.name.empty() && item.name.back() == '/';
    for (int u = 0; u < selection.GetUnreadCount() && !item.unread; ++u) {
      item.unread = item.name == selection.GetUnreadFolder(u);
    }
    item.leftOut = !selection.GetDestination(i, target, &item.destination);
    if (!item.leftOut) item.exists = item.destination.Exists();
    if (!item.folder && !item.leftOut) {
      Kelvo::FString source(selection.GetSource());
      source += item.name.c_str();
      item.size = SizeForProgress(source);
    }
    items.push_back(item);
  }
  return items;
}

void DryRun(Session& session, const std::vector<Item>& items, const std::string& destinationText,
            bool replace) {
  int files = 0;
  int64_t bytes = 0;
  for (const Item& item : items) {
    if (item.leftOut || item.unread || (item.folder && item.exists)) continue;
    const std::string where = JoinForDisplay(destinationText, item.name);
    if (item.exists && !replace) {
      std::fprintf(session.Out(), "%s (exists, kept)\n", Printable(where).c_str());
      continue;
    }
    std::fprintf(session.Out(), "%s%s\n", Printable(where).c_str(),
                 item.exists ? " (replaced)" : "");
    if (!item.folder) {
      ++files;
      bytes += item.size;
    }
  }
  if (!session.options.quiet) {
    std::fprintf(session.Out(), "would extract %d %s (%lld bytes) into %s\n", files,
                 files == 1 ? "file" : "files", static_cast<long long>(bytes),
                 Printable(destinationText).c_str());
  }
}

// Volumes named "." or ".." are in the disc's alphabet, but no listing can show them, so no
// selection holds them: they are named as left out rather than passed over in silence.
void ReportUnlistedVolumes(Session& session, const std::string& sourceText,
                           const SamplerPlace& place) {
  if (place.level != SamplerPlace::kDisc && place.level != SamplerPlace::kPartition) return;
  for (int partition = 0; partition < place.disc->GetNumDruxPartitions(); ++partition) {
    if (place.level == SamplerPlace::kPartition && partition != place.partition) continue;
    const Kelvo::FSDruxPart* header = place.disc->GetPartition(partition);
    const std::string prefix =
        place.level == SamplerPlace::kDisc ? std::string(1, char('A' + partition)) + "/" : "";
    for (int slot = 0; slot < kListedVolumeSlots; ++slot) {
      const Kelvo::FSDruxPartEntry volume = header->Volume(slot);
      const std::string name = DiscName(volume.Name());
      if (volume.InUse() && (name == "." || name == "..")) {
        session.Fail("left out: its name leads outside the destination",
                     JoinForDisplay(sourceText, prefix + name + "/"));
      }
    }
  }
}

// Writes a file the paste could not read whole with what can be read of it; false when that
// cannot be done either. Its lost bytes are named, and kept for the report.
Kelvo::FString SourceOf(const FCutCopyParams& selection, const Item& item) {
  Kelvo::FString source(selection.GetSource());
  source += item.name.c_str();
  return source;
}

// Notes the bytes of each file to be written that the rescue map says are lost.
void NoteMapLoss(const FCutCopyParams& selection, bool replace, Salvage* salvage,
                 std::vector<Item>* items) {
  for (Item& item : *items) {
    if (Writes(item, replace)) salvage->MapLoss(SourceOf(selection, item), &item.mapLost);
  }
}

bool SalvageItem(Session& session, Salvage* salvage, const FCutCopyParams& selection,
                 const Item& item, const std::string& shown, std::string* report) {
  const Kelvo::FString source = SourceOf(selection, item);
  std::vector<ByteRange> lost;
  if (!salvage->Write(source, item.destination, &lost)) return false;
  if (lost.empty()) return true;
  const std::string ranges = RangesText(lost);
  session.Fail("salvaged with bytes " + ranges + " lost (zeros)", shown);
  *report += shown + ": bytes " + ranges + " lost\n";
  return true;
}

// The list of salvaged files and their lost bytes, written to `text` beside and moved into
// place.
void WriteReport(Session& session, const std::string& text, const std::string& report) {
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path, Images::kFiles) || !RequireHostPath(session, text, path)) {
    return;
  }
  Kelvo::File* file = path.Open("wb");
  bool ok = file != nullptr;
  if (ok && !report.empty()) {
    std::vector<char> bytes(report.begin(), report.end());
    ok = file->Write(long(bytes.size()), bytes.data()) == long(bytes.size());
  }
  if (file != nullptr) ok = !file->Failed() && file->Close() && ok;
  if (!ok) session.Fail("cannot write the report", text);
}

// Reads the rescue map of the disc that `source` lies on; false after an error line.
bool LoadSourceMap(Session& session, const std::string& text, const Kelvo::FString& source,
                   std::unique_ptr<RescueMap>* map) {
  const char* drive = source.GetDrive();
  const int64_t sectors = source.IsDruxPath() && drive != nullptr && std::strlen(drive) >= 6
                              ? Kelvo::DiscSectorCount(drive[5])
                              : -1;
  if (sectors <= 0 || sectors > int64_t(UINT32_MAX)) {
    session.Fail("a map belongs to a disc; not one", TakeText(source.GetPath(true, true)));
    return false;
  }
  map->reset(new RescueMap(uint32_t(sectors)));
  std::string why;
  if (!LoadRescueMap(text, map->get(), &why)) {
    session.Fail("cannot use the map (" + why + ")", text);
    return false;
  }
  return true;
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kExtractCommand, args, 2, 2, &status)) return status;
  const std::string& sourceText = args.operands[0];
  const std::string& destinationText = args.operands[1];
  const bool replace = args.Has('f');
  const bool salvaging = args.Has('s');
  const std::string* reportText = args.Value('r');
  if (reportText != nullptr && !salvaging) {
    return UsageError(session, "--report lists what --salvage wrote: give both");
  }
  const std::string* mapText = args.Value('m');

  Kelvo::FString folder;
  if (!ResolvePath(session, sourceText, &folder)) return session.Status();
  Gathering gathering;
  SamplerPlace place;
  if (folder.IsDruxPath()) {
    if (!LocateSamplerPlace(session, sourceText, folder, &place)) return session.Status();
    gathering.single = place.level == SamplerPlace::kFile;
    gathering.caseless = true;
  } else {
    if (!RequireExisting(session, sourceText, folder)) return session.Status();
    gathering.single = !IsHostFolder(folder);
  }
  const std::string* patterns = args.Value('p');
  if (gathering.single && patterns != nullptr) {
    return UsageError(session, "-p chooses from a folder, not from a file", sourceText);
  }
  Kelvo::FString target;
  if (!ResolvePath(session, destinationText, &target, Images::kFiles) ||
      !RequireHostPath(session, destinationText, target)) {
    return session.Status();
  }
  if (target.Exists() && !IsHostFolder(target)) {
    session.Fail("not a folder", destinationText);
    return session.Status();
  }
  if (target.isFile()) ToFolderForm(&target);

  int kind = 0x7;
  std::string chosen = patterns != nullptr ? *patterns : "*";
  if (gathering.single) {
    gathering.name = LastComponent(folder);
    chosen = gathering.name;
    kind = 0x2;
    folder.SetFile(nullptr, true);
  }
  // Gathering only lists; Ctrl-C takes effect at the paste's first item.
  folder.Copy(kind, chosen.c_str(), Gather, reinterpret_cast<unsigned long>(&gathering));
  FCutCopyParams* selection = folder.GetCutCopy();
  // Each folder whose contents could not be gathered, with the library's reason.
  const auto reportUnread = [&]() {
    for (int u = 0; selection != nullptr && u < selection->GetUnreadCount(); ++u) {
      session.Fail(selection->GetUnreadReason(u),
                   UnreadPlace(sourceText, selection->GetUnreadFolder(u)));
    }
  };
  if (selection == nullptr || selection->GetCount() == 0) {
    if (selection == nullptr || selection->GetUnreadCount() == 0) {
      session.Fail("nothing to extract", sourceText);
    }
    reportUnread();
    return session.Status();
  }

  std::vector<Item> items = Plan(*selection, target);
  std::unique_ptr<RescueMap> map;
  if (mapText != nullptr && !LoadSourceMap(session, *mapText, folder, &map)) {
    return session.Status();
  }
  Salvage salvage(map.get());
  if (map != nullptr) NoteMapLoss(*selection, replace, &salvage, &items);
  const auto sourceOf = [&](const Item& item) {
    return gathering.single ? sourceText : JoinForDisplay(sourceText, item.name);
  };
  if (args.Has('n')) {
    DryRun(session, items, destinationText, replace);
    reportUnread();
  } else {
    if (!target.Exists() && !target.Create(false)) {
      session.Fail("cannot make the folder", destinationText);
      return session.Status();
    }
    int64_t total = 0;
    for (const Item& item : items) total += Writes(item, replace) ? item.size : 0;
    Progress progress(session.Err(), Progress::WantedOn(session.Err(), session.options.quiet),
                      total);
    PasteRun run{&items, &progress, replace};
    selection->SetOptions(selection->GetOptions() | FCutCopyParams::kReportFailures);
    const bool whole = folder.Paste(target, OnPaste, reinterpret_cast<unsigned long>(&run));
    progress.Finish();

    int files = 0;
    int kept = 0;
    int64_t bytes = 0;
    std::string report;
    for (int i = 0; i < run.next; ++i) {
      Item& item = items[size_t(i)];
      if (item.unread) continue;
      if (!item.mapLost.empty() && !salvaging) {
        session.Fail("not extracted: bytes " + RangesText(item.mapLost) + " lost in the map",
                     sourceOf(item));
        continue;
      }
      item.failed = item.failed || !item.mapLost.empty();
      if (item.failed && !item.folder && salvaging &&
          SalvageItem(session, &salvage, *selection, item, sourceOf(item), &report)) {
        ++files;
        bytes += item.size;
      } else if (item.failed) {
        session.Fail(item.folder ? "cannot make the folder for" : "cannot extract", sourceOf(item));
      } else if (!item.folder && !item.leftOut) {
        if (item.exists && !replace) {
          ++kept;
        } else {
          ++files;
          bytes += item.size;
        }
      }
    }
    reportUnread();
    if (reportText != nullptr) WriteReport(session, *reportText, report);
    if (!whole) session.Fail("interrupted", sourceText);
    if (!session.options.quiet) {
      std::fprintf(session.Out(), "extracted %d %s (%lld bytes) into %s", files,
                   files == 1 ? "file" : "files", static_cast<long long>(bytes),
                   Printable(destinationText).c_str());
      if (kept > 0) {
        std::fprintf(session.Out(), "; kept %d existing %s (-f replaces them)", kept,
                     kept == 1 ? "file" : "files");
      }
      std::fprintf(session.Out(), "\n");
    }
  }
  for (const Item& item : items) {
    if (item.leftOut) {
      session.Fail("left out: its name leads outside the destination", sourceOf(item));
    }
  }
  if (place.disc != nullptr) ReportUnlistedVolumes(session, sourceText, place);
  return session.Status();
}

}  // namespace

extern const CommandInfo kExtractCommand = {
    "extract",
    "copy a disc, partition, volume or file into a host folder",
    "kelvo extract [-p PATTERNS] [-n] [-f] [--salvage [--report FILE]] [--map MAPFILE] SRC DEST",
    "Copies SRC into the host folder DEST, which is made when missing: a whole disc\n"
    "(an image, or /DRUX_D/) as DEST/A/VOLUME/NAME.S, a partition as DEST/VOLUME/...,\n"
    "a volume as DEST/NAME.S, or one file. Every file appears only when complete.\n"
    "Items whose names would land outside DEST are left out, and partitions, volumes\n"
    "and folders that cannot be read are not made: each is named on the error stream\n"
    "with the reason, and the exit status is then 1.\n"
    "  -p PATTERNS  only the files matching one of the \";\"-separated patterns, such\n"
    "               as \"*.S\" for the samples (default \"*\")\n"
    "  -n           print what would be written, and write nothing\n"
    "  -f           replace existing files; without it they are kept\n"
    "  --salvage    write a file that cannot be read whole anyway: every byte that\n"
    "               can be read in its place, zeros for the rest; each such file is\n"
    "               named on the error stream with the bytes lost (exit status 1)\n"
    "  --report FILE  with --salvage, also write that list into FILE\n"
    "  --map MAPFILE  the GNU ddrescue mapfile SRC's image was copied with (as kelvo\n"
    "               image keeps it): a file over sectors it does not call good is not\n"
    "               whole, and is named; with --salvage it is written with zeros there\n",
    "nfs",
    "prm",
    Run,
    "salvage=s report=r map=m",
};

}  // namespace KelvoTool
