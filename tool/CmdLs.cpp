// kelvo ls: listings through FScan, of host folders and of sampler discs, partitions and
// volumes, with the kind and pattern list asked for.
#include <kelvo/FSDrux.h>
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "Interrupt.h"
#include "PathArgs.h"
#include "SamplerPlace.h"
#include "Table.h"

namespace KelvoTool {

namespace {

// One PATH's listing, printed as the entries come (names only) or as a table at the end (-l).
class Listing {
 public:
  Listing(Session& session, const std::string& text, bool longForm)
      : m_session(session),
        m_text(text),
        m_long(longForm),
        m_table({Table::kLeft, Table::kRight, Table::kLeft, Table::kLeft}) {}

  // One host entry: its record and the name to show.
  void Host(const Kelvo::FStat& record, const std::string& name) {
    if (!m_long) return Line(name);
    m_table.Add({AttributeLetters(record.attrib),
                 record.IsDir() ? "-" : std::to_string(record.size), LocalTime(record.time_write),
                 name});
  }

  // One sampler entry at `path` on the disc; folders are partitions (one folder deep) or
  // volumes (two deep), whose directory must be readable.
  void Sampler(const Kelvo::FStat& record, const Kelvo::FString& path, const std::string& name) {
    if (!path.isFile()) {
      const bool volume = path.GetDirCount() == 2;
      if (volume) CheckVolume(path, JoinForDisplay(m_text, name));
      if (!m_long) return Line(name);
      m_table.Add({AttributeLetters(record.attrib), "-", volume ? "volume" : "partition", name});
      return;
    }
    if (!m_long) return Line(name);
    const int64_t size = SamplerFileSize(path);
    if (size < 0) m_session.Fail("cannot open", JoinForDisplay(m_text, name));
    const std::string ext = path.GetExtension() != nullptr ? path.GetExtension() : "";
    m_table.Add({AttributeLetters(record.attrib), size >= 0 ? std::to_string(size) : "?",
                 ext == "S"   ? "sample"
                 : ext == "P" ? "program"
                              : "file",
                 name});
  }

  // A volume whose directory cannot be read would list as empty; say so, naming it `where`.
  void CheckVolume(const Kelvo::FString& path, const std::string& where) {
    Kelvo::VInfo* disc = SamplerDisc(path);
    std::string volume = path.GetDirectory(1);
    volume.resize(Kelvo::kDruxNameLength + 1, '\0');
    std::vector<Kelvo::FSDruxEntry> entries(Kelvo::kDruxDirEntries);
    const int partition = PartitionNumber(path.GetDirectory(0));
    if (disc != nullptr &&
        disc->GetVolEntries(partition, &volume[0], entries.data(), int(entries.size())) < 0) {
      m_session.Fail("cannot read the volume's directory", where);
    }
  }

  void Finish() { m_table.Print(m_session.Out()); }

 private:
  void Line(const std::string& name) {
    std::fprintf(m_session.Out(), "%s\n", Printable(name).c_str());
  }

  Session& m_session;
  std::string m_text;
  bool m_long;
  Table m_table;
};

void ListFolder(Session& session, const std::string& text, const Kelvo::FString& folder, int kind,
                const char* patterns, Listing* listing) {
  Kelvo::FStat record;
  Kelvo::FScan scan(folder, &record, kind, patterns);
  // Every path value built resets the switch, so it is set right before the first step.
  if (session.options.ignorePartitions) Kelvo::FString::IgnoreDruxPartitions();
  while (Kelvo::FStat* entry = scan.Next()) {
    if (Interrupted()) {
      session.Fail("interrupted", text);
      return;
    }
    const std::string name = entry->name;
    if (folder.IsDruxPath()) {
      Kelvo::FString path(folder);
      path += name.c_str();
      listing->Sampler(*entry, path, name);
    } else {
      listing->Host(*entry, name);
    }
  }
}

void ListOne(Session& session, const std::string& text, int kind, const char* patterns,
             bool longForm) {
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path)) return;
  Listing listing(session, text, longForm);
  if (path.IsDruxPath()) {
    SamplerPlace place;
    if (!LocateSamplerPlace(session, text, path, &place)) return;
    if (place.level == SamplerPlace::kFile) {
      Kelvo::FStat record;
      listing.Sampler(record, path, text);
    } else {
      if (place.level == SamplerPlace::kVolume) listing.CheckVolume(path, text);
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
  const std::string patterns = given != nullptr ? *given : "*";
  std::vector<std::string> paths = args.operands;
  if (paths.empty()) paths.push_back(".");
  for (size_t i = 0; i < paths.size() && !Interrupted(); ++i) {
    if (paths.size() > 1)
      std::fprintf(session.Out(), "%s%s:\n", i > 0 ? "\n" : "", Printable(paths[i]).c_str());
    ListOne(session, paths[i], kind, patterns.c_str(), args.Has('l'));
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kLsCommand = {
    "ls",
    "list folders, discs, partitions and volumes",
    "kelvo ls [-r] [-l] [-d | -f] [-p PATTERNS] [PATH...]",
    "Lists each PATH (the current folder when none is given), one entry a line, named\n"
    "relative to PATH; folders end with \"/\".\n"
    "  -r           the whole tree below PATH, each folder before its contents\n"
    "  -l           long form: attributes (d folder, r read-only, h hidden, s system,\n"
    "               a archive), size and modification time; on a sampler disc the\n"
    "               size and the type (partition, volume, sample, program)\n"
    "  -d           folders only\n"
    "  -f           files only\n"
    "  -p PATTERNS  names matching one of the \";\"-separated patterns (default \"*\"),\n"
    "               such as \"*.wav;*.aif\", or \"*.S\" for the samples of a disc\n",
    "rldf",
    "p",
    Run,
};

}  // namespace KelvoTool
