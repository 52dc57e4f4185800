// kelvo check: what a sampler disc holds and what of it is damaged, read only, in the manner of
// fsck -n: every partition, volume, directory and file chain walked, every sector they use
// read, one line per problem, then how many files are whole and what the damaged ones lost.
#include <kelvo/DiscSectors.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "DiscSurvey.h"
#include "Format.h"
#include "Json.h"
#include "RescueMap.h"
#include "SourceDrive.h"

namespace KelvoTool {

namespace {

using Kelvo::DruxChainEnd;
using Kelvo::DruxUse;

// The text output prints only `text`; `kind` and `place` go to the JSON document. Any entry, even
// a duplicate name that costs no bytes, makes the disc count as not whole and the command exit
// with kExitFailed.
struct Problem {
  std::string kind;  // a word for scripts: "unreadable", "chain", "shared", "duplicate", ...
  std::string place;
  std::string text;  // the line for people, place first
};

// CheckFile adds one only when `lost` has at least one range, with both ends of each range
// included.
struct DamagedFile {
  std::string name;
  std::vector<ByteRange> lost;
};

// Each surveyed file is counted once, in `wholeFiles` or in `damaged`. Shared sectors and
// duplicate names add problems but leave that count alone, so a disc can have problems and no
// damaged file.
struct Report {
  std::vector<Problem> problems;
  int wholeFiles = 0;
  std::vector<DamagedFile> damaged;
  std::vector<std::string> unreadableVolumes;
};

std::string SectorsText(uint32_t first, uint32_t last) {
  return first == last ? "sector " + std::to_string(first)
                       : "sectors " + std::to_string(first) + "-" + std::to_string(last);
}

// Partitions are numbered from 0, so 0 reads as A and 2 as C. Files and directories go by their
// own name instead of a letter.
std::string Described(const SurveyedPlace& place) {
  const std::string letter(1, char('A' + place.partition));
  switch (place.use) {
    case DruxUse::kPartitionHeader:
      return "header of partition " + letter;
    case DruxUse::kLabel:
      return "label sector";
    case DruxUse::kChainTable:
      return "chain table of partition " + letter;
    case DruxUse::kDirectory:
      return "directory of " + place.name;
    case DruxUse::kFile:
      return place.name;
  }
  return place.name;
}

// One line per stretch of sectors of `place` that cannot be had.
void LostSectors(const DiscSurvey& survey, const SurveyedPlace& place, Report* report) {
  // Each run is searched separately, so a stretch that goes on into the next run gets a second
  // line, even where the sector numbers touch.
  for (const Kelvo::DruxSectorRun& run : place.runs) {
    uint32_t s = run.first;
    while (s < run.first + run.count) {
      const SectorLoss loss = survey.Loss(s);
      if (loss == SectorLoss::kNone) {
        ++s;
        continue;
      }
      // The stretch grows only while the kind of loss stays the same, because the line gives one
      // reason. If reading failed for 102-104 and the map rules out 105, the lines name "sectors
      // 102-104" and "sector 105".
      uint32_t last = s;
      while (last + 1 < run.first + run.count && survey.Loss(last + 1) == loss) ++last;
      report->problems.push_back(
          {"unreadable", place.name,
           Described(place) + ": " + SectorsText(s, last) +
               (loss == SectorLoss::kBadInMap ? " not good in the map" : " cannot be read")});
      s = last + 1;
    }
  }
}

// The texts complete the sentence CheckFile begins, which asks only for chains with an end other
// than kNone; the empty string is for the remaining values.
const char* ChainEndText(DruxChainEnd end) {
  switch (end) {
    case DruxChainEnd::kUnreadable:
      return "its chain table entry cannot be read";
    case DruxChainEnd::kOutside:
      return "it leaves its partition";
    case DruxChainEnd::kLoop:
      return "it loops back to a block it used";
    case DruxChainEnd::kOffDisc:
      return "it runs past the end of the medium";
    case DruxChainEnd::kNone:
      break;
  }
  return "";
}

// Lost sectors and a short chain are reported first, but the verdict rests on LostBytes alone: no
// lost range means a whole file, whatever lines were added before.
void CheckFile(const DiscSurvey& survey, const SurveyedPlace& place, Report* report) {
  LostSectors(survey, place, report);
  if (place.chainEnd != DruxChainEnd::kNone) {
    constexpr uint32_t kBlockBytes = 4 * RescueMap::kSectorBytes;
    // Rounds up, since a partly filled last block still takes a whole one. With 2048-byte sectors
    // a block is 8192 bytes, so a file of 20000 bytes needs 3.
    const uint32_t blocks = (place.bytes + kBlockBytes - 1) / kBlockBytes;
    report->problems.push_back({"chain", place.name,
                                place.name + ": chain runs short of the size after " +
                                    std::to_string(place.blocks) + " of " + std::to_string(blocks) +
                                    " blocks: " + ChainEndText(place.chainEnd)});
  }
  const std::vector<ByteRange> lost = survey.LostBytes(place);
  if (lost.empty()) {
    ++report->wholeFiles;
  } else {
    report->damaged.push_back({place.name, lost});
  }
}

// Sectors used by more than one place: each pair named once, with the sectors they share.
void SharedSectors(const DiscSurvey& survey, Report* report) {
  // Holds for each sector the index of the first place that uses it, or -1. That entry is never
  // overwritten, so with three places on one sector the second and third are each paired with the
  // first, not with each other.
  std::vector<int> owner(survey.Sectors(), -1);
  // The key is the earlier place's index, then the later one's. Places are visited in index order,
  // so a pair cannot also turn up reversed, and the map's sorting keeps the lines in place order.
  std::map<std::pair<int, int>, std::vector<uint32_t>> shared;
  const std::vector<SurveyedPlace>& places = survey.Places();
  for (size_t i = 0; i < places.size(); ++i) {
    // The header sector of a partition is also the first of its chain table, and the label
    // sector is free for data on a disc without a label.
    if (places[i].use == DruxUse::kPartitionHeader || places[i].use == DruxUse::kLabel) continue;
    for (const Kelvo::DruxSectorRun& run : places[i].runs) {
      // A run may reach past the end of the medium; the second bound keeps the index inside
      // `owner`.
      for (uint32_t s = run.first; s < run.first + run.count && s < owner.size(); ++s) {
        if (owner[s] < 0) {
          owner[s] = int(i);
        } else if (owner[s] != int(i)) {
          // Reached only for a different owner: a place that meets its own sector again is not
          // sharing it.
          shared[{owner[s], int(i)}].push_back(s);
        }
      }
    }
  }
  for (const auto& pair : shared) {
    const SurveyedPlace& first = places[size_t(pair.first.first)];
    const SurveyedPlace& second = places[size_t(pair.first.second)];
    const std::vector<uint32_t>& sectors = pair.second;
    std::string ranges;
    // Joins neighbours in the order they were collected: 40, 41, 42, 50 becomes "40-42, 50".
    for (size_t i = 0; i < sectors.size();) {
      size_t j = i;
      while (j + 1 < sectors.size() && sectors[j + 1] == sectors[j] + 1) ++j;
      if (!ranges.empty()) ranges += ", ";
      ranges += std::to_string(sectors[i]) + (j > i ? "-" + std::to_string(sectors[j]) : "");
      i = j + 1;
    }
    report->problems.push_back(
        {"shared", second.name,
         Described(second) + ": uses the sectors of " + Described(first) + " (" + ranges + ")"});
  }
}

// Two volumes of a partition, or two files of a volume, under one name.
void DuplicateNames(const DiscSurvey& survey, Report* report) {
  // One map serves the whole disc, so names must carry enough of their path to tell apart files of
  // the same name in different volumes.
  std::map<std::string, const SurveyedPlace*> seen;
  for (const SurveyedPlace& place : survey.Places()) {
    if (place.use != DruxUse::kDirectory && place.use != DruxUse::kFile) continue;
    // emplace keeps the entry already there, so later duplicates are all compared with the first:
    // entries 2, 5 and 9 under one name give "2 and 5" and "2 and 9".
    const auto found = seen.emplace(place.name, &place);
    if (found.second) continue;
    const SurveyedPlace& first = *found.first->second;
    const bool file = place.use == DruxUse::kFile;
    report->problems.push_back({"duplicate", place.name,
                                place.name + ": duplicate name (" +
                                    (file ? "directory entries " : "table entries ") +
                                    std::to_string(file ? first.entry : first.volume) + " and " +
                                    std::to_string(file ? place.entry : place.volume) + ")"});
  }
}

// The files are read before the places are judged, so that losses found by reading are known to
// the checks. Problems come out place by place, followed by shared sectors and then duplicate
// names, which need the full list of places.
Report Examine(DiscSurvey& survey) {
  Report report;
  survey.ReadFiles();
  for (const SurveyedPlace& place : survey.Places()) {
    switch (place.use) {
      case DruxUse::kPartitionHeader: {
        LostSectors(survey, place, &report);
        // A block is four sectors, and the sum is 64-bit so that a large block count cannot wrap.
        // `end` is one past the last sector: 30000 blocks from sector 1000 end at 121000, which
        // fits a medium of exactly 121000 sectors. The header place must have a run, as its first
        // is used unchecked.
        const uint64_t end = uint64_t(place.runs[0].first) + 4 * uint64_t(place.blocks);
        if (end > survey.Sectors()) {
          report.problems.push_back({"size", place.name,
                                     "partition " + place.name + ": " +
                                         std::to_string(place.blocks) + " blocks from sector " +
                                         std::to_string(place.runs[0].first) +
                                         " run past the end of the medium (" +
                                         std::to_string(survey.Sectors()) + " sectors)"});
        }
        break;
      }
      case DruxUse::kLabel:
      case DruxUse::kChainTable:
        LostSectors(survey, place, &report);
        break;
      case DruxUse::kDirectory:
        // There is no break here: without runs LostSectors adds nothing, and the volume must still
        // reach the test that lists it as unreadable.
        if (place.runs.empty()) {
          report.problems.push_back(
              {"directory", place.name,
               place.name + ": its directory block lies outside its partition"});
        }
        LostSectors(survey, place, &report);
        if (!place.whole) report.unreadableVolumes.push_back(place.name);
        break;
      case DruxUse::kFile:
        CheckFile(survey, place, &report);
        break;
    }
  }
  SharedSectors(survey, &report);
  DuplicateNames(survey, &report);
  return report;
}

void PrintText(Session& session, const Report& report) {
  std::FILE* out = session.Out();
  for (const Problem& problem : report.problems) {
    std::fprintf(out, "%s\n", Printable(problem.text).c_str());
  }
  // The blank line separates problems from the summary, so without problems the output starts with
  // the summary.
  if (!report.problems.empty()) std::fprintf(out, "\n");
  std::fprintf(out, "files whole: %d\n", report.wholeFiles);
  std::fprintf(out, "files damaged: %zu\n", report.damaged.size());
  for (const DamagedFile& file : report.damaged) {
    std::fprintf(out, "  %s: bytes %s lost\n", Printable(file.name).c_str(),
                 RangesText(file.lost).c_str());
  }
  std::fprintf(out, "volumes unreadable: %zu\n", report.unreadableVolumes.size());
  for (const std::string& volume : report.unreadableVolumes) {
    std::fprintf(out, "  %s\n", Printable(volume).c_str());
  }
}

void PrintJson(Session& session, const std::string& source, uint32_t sectors,
               const Report& report) {
  Json problems = Json::array();
  for (const Problem& problem : report.problems) {
    problems.push_back({{"kind", problem.kind}, {"place", problem.place}, {"text", problem.text}});
  }
  Json damaged = Json::array();
  for (const DamagedFile& file : report.damaged) {
    Json lost = Json::array();
    // A range becomes an array of two numbers, both included: 0-8191 is written as [0, 8191].
    for (const ByteRange& range : file.lost) lost.push_back({range.first, range.last});
    damaged.push_back({{"name", file.name}, {"lost", lost}});
  }
  // "whole" follows the same test as the exit status, so scripts can use either. "filesWhole" is a
  // number, while "filesDamaged" is an array with names and ranges.
  const Json document = {
      {"source", source},
      {"sectors", sectors},
      {"whole", report.problems.empty()},
      {"problems", problems},
      {"filesWhole", report.wholeFiles},
      {"filesDamaged", damaged},
      {"volumesUnreadable", report.unreadableVolumes},
  };
  PrintJsonDocument(session, document);
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kCheckCommand, args, 1, 1, &status)) return status;
  const std::string& sourceText = args.operands[0];
  const char drive = SourceDrive(session, sourceText);
  if (drive == '\0') return session.Status();
  const int64_t sectors = Kelvo::DiscSectorCount(drive);
  // The survey and the map count sectors in 32 bits; the upper limit keeps the casts below from
  // cutting the number short.
  if (sectors <= 0 || sectors > int64_t(UINT32_MAX)) {
    session.Fail("no readable disc in", sourceText);
    return session.Status();
  }
  // Built even without --map, but then not handed to the survey. It is declared before the survey,
  // which gets a pointer to it, and so outlives it.
  RescueMap map{uint32_t(sectors)};
  const std::string* mapText = args.Value('m');
  std::string why;
  if (mapText != nullptr && !LoadRescueMap(*mapText, &map, &why)) {
    session.Fail("cannot use the map (" + why + ")", *mapText);
    return session.Status();
  }
  DiscSurvey survey(drive, uint32_t(sectors), mapText != nullptr ? &map : nullptr);
  if (!survey.Walk()) {
    // A failed walk has two causes: if sector 0 is lost nothing can be said about the disc's kind,
    // while a readable one means it is not a sampler disc.
    if (survey.Loss(0) != SectorLoss::kNone) {
      session.Fail("sector 0 cannot be read: no partition can be found", sourceText);
    } else {
      session.Fail("not a sampler disc", sourceText);
    }
    return session.Status();
  }
  const Report report = Examine(survey);
  if (args.Has('j')) {
    PrintJson(session, sourceText, uint32_t(sectors), report);
  } else {
    PrintText(session, report);
  }
  // Problems on the disc are not session failures, so they set the status here; otherwise a
  // failure the session has recorded still counts.
  return report.problems.empty() ? session.Status() : kExitFailed;
}

}  // namespace

// `extern` is needed because a const object at namespace scope is otherwise local to its source
// file. The option strings must agree with Run: j is a plain switch asked for with Has, m carries
// a value, and the last string ties the long names to those letters.
extern const CommandInfo kCheckCommand = {
    "check",
    "tell what a sampler disc holds and what of it is damaged",
    "kelvo check SOURCE [--map MAPFILE] [--json]",
    "Walks every partition, volume, directory and file chain of the disc in SOURCE (a\n"
    "drive letter such as D:, a device node, or a disc image) and reads every sector\n"
    "they use, changing nothing. Each problem gets a line of its own: sectors that\n"
    "cannot be read, chains that run short of their file's size (broken, leaving their\n"
    "partition, looping, or past the end of the medium), sectors used by two places,\n"
    "duplicate names and partitions larger than the medium. A summary follows: the\n"
    "files that are whole, the damaged ones with the bytes they lost, and the volumes\n"
    "whose directory cannot be read. Exit status 0 when everything is whole, else 1.\n"
    "  --map MAPFILE  a GNU ddrescue mapfile of SOURCE (as kelvo image keeps it):\n"
    "                 sectors it does not call good count as lost\n"
    "  --json         one JSON document on the output instead of the lines\n",
    "j",
    "m",
    Run,
    "json=j map=m",
};

}  // namespace KelvoTool
