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

// Accepts a whole decimal number from 0 to 100 and leaves *out untouched otherwise, so the
// caller's default survives a refusal.
bool ParseRetries(const std::string& text, int* out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test, because strtol would read it as 0 with nothing left over. "3x"
  // fails on the leftover x, and a number too large for long is clamped by strtol and fails the
  // upper limit.
  if (text.empty() || *end != '\0' || value < 0 || value > 100) return false;
  *out = int(value);
  return true;
}

// The bytes of a file's sectors that are not good, as "0-8191, 16384-20000".
std::string LostBytes(const CopiedPlace& place, const RescueMap& map) {
  // Walks the file's sectors in run order, with `at` as the offset within the file and lostFrom as
  // the start of the open lost range, or -1. Neighbouring lost sectors merge: in a 5000-byte file
  // of three sectors with the last two bad, the result is "2048-4999".
  std::string ranges;
  uint64_t at = 0;
  int64_t lostFrom = -1;
  // `end` is exclusive, so the printed range stops one byte earlier. With no range open the call
  // does nothing, which lets every good sector call it.
  auto close = [&](uint64_t end) {
    if (lostFrom < 0) return;
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(lostFrom) + "-" + std::to_string(end - 1);
    lostFrom = -1;
  };
  for (const Kelvo::DruxSectorRun& run : place.runs) {
    for (uint32_t s = run.first; s < run.first + run.count; ++s) {
      // The last sector is cut to the file's size: in a file of 5000 bytes the third sector covers
      // 4096 to 4999, not 6143.
      const uint64_t end = std::min<uint64_t>(at + RescueMap::kSectorBytes, place.bytes);
      // Sectors beyond the map and sectors not yet tried count as lost too; only kGood proves that
      // the bytes were copied.
      const bool good = s < map.Sectors() && map.State(s) == SectorState::kGood;
      if (!good && lostFrom < 0) lostFrom = int64_t(at);
      if (good) close(at);
      at = end;
    }
  }
  // A loss that reaches the last sector has no good sector after it to end the range.
  close(at);
  // The runs ended before the file's size was reached, so no sector is known for the rest. With
  // 10000 bytes and two sectors found, this adds "4096-9999 (chain broken)".
  if (!place.whole && at < place.bytes) {
    if (!ranges.empty()) ranges += ", ";
    ranges += std::to_string(at) + "-" + std::to_string(place.bytes - 1) + " (chain broken)";
  }
  return ranges;
}

// The names are worded so that a place's name can follow, as in "directory of volume X".
// ReportDamage handles kFile itself and does not ask for that one.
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
    // Starting from `whole` reports a place whose runs are incomplete even when each sector it
    // does have is good. Unlike in LostBytes, sectors beyond the map are passed over here.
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

// Rebuilds the command from the parsed arguments, not from what was typed: operands come first and
// options take their long names, whichever spelling was used.
std::string CommandLine(const CommandArgs& args) {
  std::string line = "kelvo image";
  for (const std::string& operand : args.operands) line += " " + operand;
  if (const std::string* map = args.Value('m')) line += " --map " + *map;
  if (const std::string* retries = args.Value('r')) line += " --retries " + *retries;
  if (args.Has('a')) line += " --all";
  return line;
}

// The order matters: names and options are checked before the source is opened, the disc's size is
// needed for the map, and whether a map exists decides how the target is opened.
int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kImageCommand, args, 2, 2, &status)) return status;
  const std::string& sourceText = args.operands[0];
  const std::string& imageText = args.operands[1];
  CopyOptions options;
  options.all = args.Has('a');
  options.commandLine = CommandLine(args);
  if (const std::string* retries = args.Value('r')) {
    if (!ParseRetries(*retries, &options.retries)) {
      return UsageError(session, "bad number of retries (0 to 100)", *retries);
    }
  }
  Kelvo::FString image;
  if (!ResolvePath(session, imageText, &image, Images::kFiles) ||
      !RequireHostPath(session, imageText, image)) {
    return session.Status();
  }
  if (!image.isFile() || IsHostFolder(image)) {
    session.Fail("a folder, not an image file", imageText);
    return session.Status();
  }
  const std::string imageHost = HostText(session, image);
  const std::string* mapText = args.Value('m');
  // The suffix is added to the full name, so disc.iso gets disc.iso.map, and the same IMAGE finds
  // its map again on the next run.
  options.mapPath = mapText != nullptr ? *mapText : imageHost + ".map";

  bool isImage = false;
  const char drive = SourceDrive(session, sourceText, &isImage);
  if (drive == '\0') return session.Status();
  options.runSectors = isImage ? kImageRunSectors : kDriveRunSectors;
  const int64_t sectors = Kelvo::DiscSectorCount(drive);
  // Must come before the casts to uint32_t below, which would turn -1 into 4294967295 sectors.
  if (sectors <= 0) {
    session.Fail("no readable disc in", sourceText);
    return session.Status();
  }
  RescueMap map{uint32_t(sectors)};
  // A map that can be opened for reading is what makes this run a resume; there is no separate
  // option for it.
  const bool resume = std::ifstream(options.mapPath).good();
  std::string why;
  // An unusable map ends the command before the target is opened, so an image from an earlier run
  // is not touched.
  if (resume && !LoadRescueMap(options.mapPath, &map, &why)) {
    session.Fail("cannot use the map (" + why + ")", options.mapPath);
    return session.Status();
  }
  ImageTarget target;
  if (!target.Open(session, imageText, image, uint32_t(sectors), resume)) return session.Status();

  // Set up before the copy, so that Ctrl-C during it can still reach the Close and the message
  // below.
  CatchInterrupt();
  DiscCopy copy(session, drive, &target, &map, options);
  const bool done = copy.Run();
  // Closed before any of the returns below, so a failed close is reported even when the copy was
  // interrupted or did not finish.
  if (!target.Close()) session.Fail("cannot write", imageText);
  // Leaves before ReportDamage, which would name files as damaged merely because their sectors had
  // not been tried yet.
  if (Interrupted()) {
    session.Fail("interrupted; run again with the same map to go on", options.mapPath);
    return session.Status();
  }
  if (!done) return session.Status();
  if (!copy.FoundLayout()) {
    std::fprintf(session.Err(), "kelvo: no sampler layout found: every sector was copied\n");
  }
  ReportDamage(session, copy, map);
  // Both states are counted as bad in the totals: 3 kBad and 2 kNonTrimmed give 5. Untried sectors
  // are shown separately.
  const uint32_t bad = map.Count(SectorState::kBad) + map.Count(SectorState::kNonTrimmed);
  if (bad > 0 && copy.FoundLayout()) session.Fail(std::to_string(bad) + " sectors unreadable");
  // Quiet drops only this summary. Its sector states come from the map and so include earlier
  // runs, while the read count comes from this run's copy object.
  if (!session.options.quiet) {
    std::fprintf(session.Out(), "%s: %u sectors good, %u bad, %u not read; %llu read from %s\n",
                 Printable(imageText).c_str(), map.Count(SectorState::kGood), bad,
                 map.Count(SectorState::kUntried),
                 static_cast<unsigned long long>(copy.SectorsRead()),
                 Printable(sourceText).c_str());
  }
  return session.Status();
}

}  // namespace

// Run and CommandLine look options up by letter, so a new option needs its letter in the right
// string, its long name in the last one, and a line in CommandLine.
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
    "  --map MAPFILE  the mapfile to keep (and resume from, when it exists)\n"
    "  --retries N    tries of each bad sector after the first (default 2)\n"
    "  --all          copy every sector of the disc, used or not\n",
    "a",
    "mr",
    Run,
    "all=a map=m retries=r",
};

}  // namespace KelvoTool
