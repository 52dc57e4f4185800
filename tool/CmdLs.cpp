// kelvo ls: listings through FScan, of host folders and of sampler discs, partitions and
// volumes, with the kind and pattern list asked for.
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "Interrupt.h"
#include "Json.h"
#include "PathArgs.h"
#include "Patterns.h"
#include "SamplerPlace.h"
#include "Table.h"
#include "UnreadFolders.h"

namespace KelvoTool {

namespace {

// One PATH's listing, printed as the entries come (names only) or as a table at the end (-l),
// or gathered into `json` (every fact of the long form) when that is given.
class Listing {
 public:
  Listing(Session& session, const std::string& text, bool longForm, Json* json)
      : m_session(session),
        m_text(text),
        m_long(longForm || json != nullptr),
        m_json(json),
        m_table({Table::kLeft, Table::kRight, Table::kLeft, Table::kLeft}) {}

  // One host entry: its record and the name to show.
  void Host(const Kelvo::FStat& record, const std::string& name) {
    if (m_json != nullptr) {
      m_json->push_back({{"name", name},
                         {"type", record.IsDir() ? "folder" : "file"},
                         {"size", record.IsDir() ? Json() : Json(record.size)},
                         {"attributes", AttributeLetters(record.attrib)},
                         {"modified", LocalTimeWithSeconds(record.time_write)}});
      return;
    }
    if (!m_long) return Line(name);
    m_table.Add({AttributeLetters(record.attrib),
                 record.IsDir() ? "-" : std::to_string(record.size), LocalTime(record.time_write),
                 name});
  }

  // One sampler entry at `path` on the disc; folders are partitions (one folder deep) or
  // volumes (two deep).
  void Sampler(const Kelvo::FStat& record, const Kelvo::FString& path, const std::string& name) {
    if (!path.isFile()) {
      if (!m_long) return Line(name);
      const char* type = path.GetDirCount() == 2 ? "volume" : "partition";
      if (m_json != nullptr) {
        m_json->push_back({{"name", name},
                           {"type", type},
                           {"size", nullptr},
                           {"attributes", AttributeLetters(record.attrib)}});
        return;
      }
      m_table.Add({AttributeLetters(record.attrib), "-", type, name});
      return;
    }
    if (!m_long) return Line(name);
    const int64_t size = SamplerFileSize(path);
    if (size < 0) m_session.Fail("cannot open", JoinForDisplay(m_text, name));
    const std::string ext = path.GetExtension() != nullptr ? path.GetExtension() : "";
    const char* type = ext == "S" ? "sample" : ext == "P" ? "program" : "file";
    if (m_json != nullptr) {
      m_json->push_back({{"name", name},
                         {"type", type},
                         {"size", size >= 0 ? Json(size) : Json()},
                         {"attributes", AttributeLetters(record.attrib)}});
      return;
    }
    m_table.Add(
        {AttributeLetters(record.attrib), size >= 0 ? std::to_string(size) : "?", type, name});
  }

  void Finish() { m_table.Print(m_session.Out()); }

 private:
  void Line(const std::string& name) {
    std::fprintf(m_session.Out(), "%s\n", Printable(name).c_str());
  }

  Session& m_session;
  std::string m_text;
  bool m_long;
  Json* m_json;
  Table m_table;
};

// A pattern list that chose nothing is named, with a pattern that would have chosen something.
void ReportNoMatch(Session& session, const std::string& text, const NamePatterns& patterns) {
  const std::string hint = patterns.Hint();
  session.Fail("no name matches the patterns" + (hint.empty() ? "" : " (" + hint + ")"), text);
}

void ListFolder(Session& session, const std::string& text, const Kelvo::FString& folder, int kind,
                NamePatterns* patterns, Listing* listing) {
  Kelvo::FStat record;
  Kelvo::FScan scan(folder, &record, kind, "*");
  bool matched = false;
  // Every path value built resets the switch, so it is set right before the first step.
  if (session.options.ignorePartitions) Kelvo::FString::IgnoreDruxPartitions();
  while (Kelvo::FStat* entry = scan.Next()) {
    if (Interrupted()) {
      session.Fail("interrupted", text);
      return;
    }
    const std::string name = entry->name;
    if (!patterns->Matches(name)) {
      patterns->Consider(name);
      continue;
    }
    matched = true;
    if (folder.IsDruxPath()) {
      Kelvo::FString path(folder);
      path += name.c_str();
      listing->Sampler(*entry, path, name);
    } else {
      listing->Host(*entry, name);
    }
  }
  ReportUnreadFolders(session, text, scan);
  if (!matched && !patterns->All()) ReportNoMatch(session, text, *patterns);
}

void ListOne(Session& session, const std::string& text, int kind, NamePatterns* patterns,
             bool longForm, Json* json) {
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path)) return;
  Listing listing(session, text, longForm, json);
  if (path.IsDruxPath()) {
    SamplerPlace place;
    if (!LocateSamplerPlace(session, text, path, &place)) return;
    if (place.level == SamplerPlace::kFile) {
      Kelvo::FStat record;
      listing.Sampler(record, path, text);
    } else {
      ListFolder(session, text, path, kind, patterns, &listing);
    }
  } else {
    Kelvo::FStat record;
    if (path.Stat(&record) == nullptr) {
      session.Fail("no such file or folder", text);
      return;
    }
    if (!record.IsDir()) {
      listing.Host(record, text);
    } else {
      ListFolder(session, text, path, kind, patterns, &listing);
    }
  }
  listing.Finish();
}

int Run(Session& session, const CommandArgs& args) {
  if (args.Has('d') && args.Has('f')) return UsageError(session, "-d and -f exclude each other");
  int kind = args.Has('d') ? 0x1 : args.Has('f') ? 0x2 : 0x3;
  if (args.Has('r')) kind |= 0x4;
  const std::string* given = args.Value('p');
  const std::string patternText = given != nullptr ? *given : "*";
  std::vector<std::string> paths = args.operands;
  if (paths.empty()) paths.push_back(".");
  const bool json = args.Has('j');
  Json listings = Json::array();
  for (size_t i = 0; i < paths.size() && !Interrupted(); ++i) {
    if (json) {
      Json entries = Json::array();
      NamePatterns patterns(patternText);
      ListOne(session, paths[i], kind, &patterns, true, &entries);
      session.drives.ReleaseImages();
      listings.push_back({{"path", paths[i]}, {"entries", entries}});
      continue;
    }
    if (paths.size() > 1)
      std::fprintf(session.Out(), "%s%s:\n", i > 0 ? "\n" : "", Printable(paths[i]).c_str());
    NamePatterns patterns(patternText);
    ListOne(session, paths[i], kind, &patterns, args.Has('l'), nullptr);
    session.drives.ReleaseImages();  // the next image may need the letter
  }
  if (json) PrintJsonDocument(session, {{"listings", listings}});
  return session.Status();
}

}  // namespace

extern const CommandInfo kLsCommand = {
    "ls",
    "list folders, discs, partitions and volumes",
    "kelvo ls [-r] [-l] [-d | -f] [-p PATTERNS] [--json] [PATH...]",
    "Lists each PATH (the current folder when none is given), one entry a line, named\n"
    "relative to PATH; folders end with \"/\".\n"
    "  -r           the whole tree below PATH, each folder before its contents\n"
    "  -l           long form: attributes (d folder, r read-only, h hidden, s system,\n"
    "               a archive), size and modification time; on a sampler disc the\n"
    "               size and the type (partition, volume, sample, program)\n"
    "  -d           folders only\n"
    "  -f           files only\n"
    "  -p PATTERNS  names matching one of the \";\"-separated patterns (default \"*\"),\n"
    "               shell-style and without regard to case: * any run of characters,\n"
    "               ? one character, [...] one of a set; \"*.S\" the samples of a disc,\n"
    "               \"K*\" the names starting with K, \"C?.S;*.P\" C3.S, C4.S and the\n"
    "               programs. A pattern that matches nothing is named, with a hint.\n"
    "  --json       one JSON document on the output: each PATH with its entries and\n"
    "               every fact of the long form\n",
    "rldfj",
    "p",
    Run,
    "json=j",
};

}  // namespace KelvoTool
