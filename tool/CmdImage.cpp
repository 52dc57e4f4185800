// kelvo image: a disc copied from a drive, a block device or an image into a plain image (or
// BIN/CUE), reading what the sampler layout uses first, with a ddrescue map to resume from.
#include <kelvo/DiscSectors.h>
#include <kelvo/FSystem.h>
#include <kelvo/Host.h>
#include <kelvo/VInfo.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ByteRanges.h"
#include "Commands.h"
#include "DiscCopy.h"
#include "Format.h"
#include "HostChecks.h"
#include "Interrupt.h"
#include "PathArgs.h"
#include "SourceDrive.h"

namespace KelvoTool {

namespace {

// Reads of a drive: 64 KiB, which every drive takes in one command; of an image: 1 MiB.
constexpr uint32_t kDriveRunSectors = 32;
constexpr uint32_t kImageRunSectors = 512;

bool ParseRetries(const std::string& text, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > 100) return false;
  *out = int(value);
  return true;
}

// The bytes of a file's sectors that are not good, as "0-8191, 16384-20000".
std::string LostBytes(const CopiedPlace& place, const RescueMap& map) {
  std::string ranges = RangesText(LostByteRanges(place.runs, place.bytes, [&](uint32_t s) {
    return s >= map.Sectors() || map.State(s) != SectorState::kGood;
  }));
  if (!place.whole && BytesInRuns(place.runs, place.bytes) < place.bytes) {
    ranges += " (chain broken)";
  }
  return ranges;
}

const char* UseName(Kelvo::DruxUse use) {
  switch (use) {
    case Kelvo::DruxUse::kPartitionHeader:
      return "partition header";
    case Kelvo::DruxUse::kLabel:
      return "label sector";
    case Kelvo::DruxUse::kChainTable:
      return "chain table of partition";
    case Kelvo::DruxUse::kDirectory:
      return "directory of volume";
    case Kelvo::DruxUse::kFile:
      return "file";
  }
  return "";
}

// One line per damaged place: what of it was lost.
void ReportDamage(Session& session, const DiscCopy& copy, const RescueMap& map) {
  for (const CopiedPlace& place : copy.Places()) {
    if (place.use == Kelvo::DruxUse::kFile) {
      const std::string lost = LostBytes(place, map);
      if (!lost.empty())
        session.Fail("damaged file, bytes " + lost + " lost", Printable(place.name));
      continue;
    }
    bool good = place.whole;
    for (const Kelvo::DruxSectorRun& run : place.runs) {
      for (uint32_t s = run.first; s < run.first + run.count && s < map.Sectors(); ++s) {
        good = good && map.State(s) == SectorState::kGood;
      }
    }
    if (!good) {
      const std::string name = place.name.empty() ? "" : " " + Printable(place.name);
      session.Fail(std::string("unreadable ") + UseName(place.use) + name);
    }
  }
}

std::string CommandLine(const CommandArgs& args) {
  std::string line = "kelvo image";
  for (const std::string& operand : args.operands) line += " " + operand;
  if (const std::string* map = args.Value('m')) line += " --map " + *map;
  if (const std::string* retries = args.Value('r')) line += " --retries " + *retries;
  if (args.Has('a')) line += " --all";
  return line;
}

// The copy's options from the command line; false, with the status to end with, when
// --retries is no number of them.
bool ReadOptions(Session& session, const CommandArgs& args, CopyOptions* options, int* status) {
  options->all = args.Has('a');
  options->commandLine = CommandLine(args);
  const std::string* retries = args.Value('r');
  if (retries != nullptr && !ParseRetries(*retries, &options->retries)) {
    *status = UsageError(session, "bad number of retries (0 to 100)", *retries);
    return false;
  }
  return true;
}

// IMAGE, a host file, and the map: the one --map names, else IMAGE.map. False after an error
// line.
bool ResolveImage(Session& session, const CommandArgs& args, Kelvo::FString* image,
                  CopyOptions* options) {
  const std::string& imageText = args.operands[1];
  if (!ResolvePath(session, imageText, image, Images::kFiles) ||
      !RequireHostPath(session, imageText, *image)) {
    return false;
  }
  if (!image->isFile() || IsHostFolder(*image)) {
    session.Fail("a folder, not an image file", imageText);
    return false;
  }
  const std::string imageHost = HostText(session, *image);
  const std::string* mapText = args.Value('m');
  options->mapPath = mapText != nullptr ? *mapText : imageHost + ".map";
  return true;
}

// The drive that holds SOURCE, read in runs that suit it, and its disc's sector count. False
// after an error line.
bool OpenSource(Session& session, const std::string& sourceText, CopyOptions* options, char* drive,
                int64_t* sectors) {
  bool isImage = false;
  *drive = SourceDrive(session, sourceText, &isImage);
  if (*drive == '\0') return false;
  options->runSectors = isImage ? kImageRunSectors : kDriveRunSectors;
  *sectors = Kelvo::DiscSectorCount(*drive);
  if (*sectors <= 0) {
    session.Fail("no readable disc in", sourceText);
    return false;
  }
  return true;
}

// The map as an earlier run left it, when there is one (`resume`). False after an error line.
bool ResumeMap(Session& session, const std::string& mapPath, RescueMap* map, bool* resume) {
  *resume = std::ifstream(mapPath).good();
  std::string why;
  if (*resume && !LoadRescueMap(mapPath, map, &why)) {
    session.Fail("cannot use the map (" + why + ")", mapPath);
    return false;
  }
  return true;
}

// What a finished copy found: a disc without the sampler layout, the damage, and the summary.
void ReportCopy(Session& session, const CommandArgs& args, const DiscCopy& copy,
                const RescueMap& map) {
  if (!copy.FoundLayout()) {
    std::fprintf(session.Err(), "kelvo: no sampler layout found: every sector was copied\n");
  }
  ReportDamage(session, copy, map);
  const uint32_t bad = map.Count(SectorState::kBad) + map.Count(SectorState::kNonTrimmed);
  if (bad > 0 && copy.FoundLayout()) session.Fail(std::to_string(bad) + " sectors unreadable");
  if (session.options.quiet) return;
  std::fprintf(session.Out(), "%s: %u sectors good, %u bad, %u not read; %llu read from %s\n",
               Printable(args.operands[1]).c_str(), map.Count(SectorState::kGood), bad,
               map.Count(SectorState::kUntried),
               static_cast<unsigned long long>(copy.SectorsRead()),
               Printable(args.operands[0]).c_str());
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kImageCommand, args, 2, 2, &status)) return status;
  CopyOptions options;
  if (!ReadOptions(session, args, &options, &status)) return status;
  Kelvo::FString image;
  if (!ResolveImage(session, args, &image, &options)) return session.Status();
  char drive = '\0';
  int64_t sectors = 0;
  if (!OpenSource(session, args.operands[0], &options, &drive, &sectors)) {
    return session.Status();
  }
  RescueMap map{uint32_t(sectors)};
  bool resume = false;
  if (!ResumeMap(session, options.mapPath, &map, &resume)) return session.Status();
  ImageTarget target;
  const std::string& imageText = args.operands[1];
  if (!target.Open(session, imageText, image, uint32_t(sectors), resume)) return session.Status();

  CatchInterrupt();
  DiscCopy copy(session, drive, &target, &map, options);
  const bool done = copy.Run();
  if (!target.Close() && !copy.ImageWriteFailed()) {
    session.FailBecause("cannot write " + target.Name(), target.Error());
  }
  // An image whose writing failed before any map recorded it could not be resumed from.
  if (copy.ImageWriteFailed() && !copy.MapSaved()) target.Discard();
  if (Interrupted()) {
    session.Fail("interrupted; run again with the same map to go on", options.mapPath);
    return session.Status();
  }
  if (done) ReportCopy(session, args, copy, map);
  return session.Status();
}

}  // namespace

extern const CommandInfo kImageCommand = {
    "image",
    "copy a disc, damaged or not, into an image",
    "kelvo image SOURCE IMAGE [--map MAPFILE] [--retries N] [--all]",
    "Copies the disc in SOURCE (a drive letter such as D:, a device node such as\n"
    "/dev/sr0 or any block device, or a disc image) into IMAGE, a plain image of\n"
    "2048-byte sectors; an IMAGE ending in .cue is written as a cue sheet with a .bin of\n"
    "raw sectors beside it. The sectors the sampler layout needs are read first, then\n"
    "the blocks of every file in disc order; sectors no file uses are not read. A read\n"
    "that fails is split so that only its bad sectors are lost, and those are tried\n"
    "again once every good sector is copied. The state of each sector is kept in a\n"
    "GNU ddrescue mapfile (IMAGE.map unless named), saved every few seconds: run again\n"
    "with the same map, after Ctrl-C or a crash, and the copy goes on where it stood,\n"
    "reading only what is not good yet. Damaged files are named with the bytes lost.\n"
    "An image that cannot be written (a full or read-only disk) is named with the\n"
    "reason, once; one that no map has recorded yet is then removed.\n"
    "  --map MAPFILE  the mapfile to keep (and resume from, when it exists)\n"
    "  --retries N    tries of each bad sector after the first (default 2)\n"
    "  --all          copy every sector of the disc, used or not\n",
    "a",
    "mr",
    Run,
    "all=a map=m retries=r",
};

}  // namespace KelvoTool
