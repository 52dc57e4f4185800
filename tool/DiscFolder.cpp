// Reading a disc's folder: the walk comes folder before contents, in the order the disc will
// hold them, and the capacity is estimated on the safe side from the disc format.
#include "DiscFolder.h"

#include <kelvo/FPendingFile.h>
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/File.h>

#include <cstring>
#include <vector>

#include "Interrupt.h"
#include "PathArgs.h"

namespace KelvoTool {

namespace {

// A partition holds at most 65535 blocks of 8192 bytes, its header and chain table (1802 bytes
// and 2 per block) first, with a few blocks of partition A kept for the label; the whole image
// stays below 2^31 bytes.
constexpr uint64_t kMaxPartitionBlocks = 0xFFFF;
constexpr uint64_t kMaxHeaderBlocks = 17;    // of a partition of 65535 blocks
constexpr uint64_t kPartitionAReserved = 7;  // the label's block and its chain entries' blocks
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 31;
constexpr int kMaxVolumes = 99;  // listings never show the last table entry

uint64_t BlocksFor(uint64_t bytes) {
  return (bytes + KelvoDisc::kBlockSize - 1) / KelvoDisc::kBlockSize;
}

uint64_t HeaderBlocks(uint64_t size) { return BlocksFor(1802 + 2 * size); }

// Blocks a partition needing `needed` blocks for directories and data takes at most.
uint64_t PartitionBound(uint64_t needed) {
  return needed + HeaderBlocks(needed + kMaxHeaderBlocks);
}

struct Entry {
  std::string name;  // relative to the folder; folders end with "/"
  bool folder;
  bool regular;  // a regular file, after following a link: the only files that can be read
  int64_t size;  // a regular file's size, that of the file a link leads to
};

// Where a file of the description comes from.
struct FileSource {
  std::string relative;
  std::string where;  // as the messages name it
  int64_t size;
};

std::string LastNameOf(const std::string& name) { return name.substr(name.rfind('/') + 1); }

std::vector<std::string> Components(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Builds the description entry by entry and counts what the disc must hold.
class DiscReader {
 public:
  DiscReader(Session& session, const std::string& text, KelvoDisc::Disc* disc)
      : m_session(session), m_text(text), m_disc(disc) {}

  void Take(const Entry& entry) {
    const std::vector<std::string> parts = Components(entry.name);
    const std::string where = JoinForDisplay(m_text, entry.name);
    if (parts.size() == 1)
      return entry.folder ? Partition(parts[0], where)
                          : Refuse("not a partition folder (A, B, C, ...)", where);
    if (m_skipping) return;
    if (parts.size() == 2)
      return entry.folder ? Volume(parts[1], where) : Refuse("not in a volume folder", where);
    if (parts.size() == 3) {
      if (entry.folder) return Refuse("no folders inside a volume", where);
      // A pipe or a device would be read without end, or never.
      if (!entry.regular) return Refuse("not a regular file", where);
      return File(parts[2], {entry.name, where, entry.size});
    }
  }

  bool ok() const { return m_ok; }
  // One for each file of the description, in description order.
  const std::vector<FileSource>& Files() const { return m_files; }

 private:
  void Refuse(const std::string& what, const std::string& where) {
    m_session.Fail(what, where);
    m_ok = false;
  }

  void Partition(const std::string& name, const std::string& where) {
    const size_t index = m_disc->partitions.size();
    m_skipping = !(name.size() == 1 && name[0] == char('A' + index));
    if (m_skipping) {
      Refuse(index < 26 ? std::string("partition folders are named A, B, C, ... in turn; this one "
                                      "should be ") +
                              char('A' + index)
                        : "more than 26 partitions",
             where);
      return;
    }
    if (m_full) return;
    m_disc->partitions.emplace_back();
    m_needed = index == 0 ? kPartitionAReserved : 0;
    m_bounds.push_back(0);
    Need(0, where);
  }

  void Volume(const std::string& name, const std::string& where) {
    const std::string problem = DiscNameProblem(name);
    if (!problem.empty()) return Refuse(problem, where);
    if (m_full) return;
    KelvoDisc::Partition& partition = m_disc->partitions.back();
    if (int(partition.volumes.size()) == kMaxVolumes)
      return Refuse("more than 99 volumes in one partition", where);
    partition.volumes.emplace_back(KelvoDisc::Name(name), std::vector<KelvoDisc::File>{},
                                   int(partition.volumes.size()));
    Need(1, where);  // the volume's directory block
  }

  void File(const std::string& name, const FileSource& source) {
    const std::string& where = source.where;
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext != "S" && ext != "P") return Refuse("not a sample (.S) or program (.P)", where);
    const std::string stem = name.substr(0, dot);
    const std::string problem = DiscNameProblem(stem);
    if (!problem.empty()) return Refuse(problem, where);
    if (source.size > int64_t(KelvoDisc::kMaxFileSize)) {
      return Refuse("larger than the 16777215 bytes a disc file holds", where);
    }
    if (m_full || m_disc->partitions.empty() || m_disc->partitions.back().volumes.empty()) return;
    KelvoDisc::Volume& volume = m_disc->partitions.back().volumes.back();
    if (int(volume.files.size()) == KelvoDisc::kDirEntries) {
      return Refuse("more than 341 files in one volume", where);
    }
    KelvoDisc::File file(KelvoDisc::Name(stem), uint8_t(ext[0]), {});
    file.chain = KelvoDisc::Chain::Sequential;
    volume.files.push_back(std::move(file));
    m_files.push_back(source);
    Need(BlocksFor(uint64_t(source.size)), where);
  }

  // Counts `blocks` more for the current partition; names the entry that overflows.
  void Need(uint64_t blocks, const std::string& where) {
    m_needed += blocks;
    if (m_needed + kMaxHeaderBlocks > kMaxPartitionBlocks) {
      m_full = true;
      return Refuse(std::string("does not fit into partition ") +
                        char('A' + m_disc->partitions.size() - 1) +
                        " (65535 blocks of 8192 bytes at most)",
                    where);
    }
    m_bounds.back() = PartitionBound(m_needed) * KelvoDisc::kBlockSize;
    uint64_t bytes = KelvoDisc::kSectorSize;  // the end marker
    for (const uint64_t bound : m_bounds) bytes += bound;
    if (bytes >= kMaxImageBytes) {
      m_full = true;
      Refuse("does not fit on the disc (its image stays below 2 GiB)", where);
    }
  }

  Session& m_session;
  std::string m_text;
  KelvoDisc::Disc* m_disc;
  bool m_ok = true;
  bool m_skipping = false;         // inside a partition folder that was refused
  bool m_full = false;             // something did not fit: nothing more is counted
  uint64_t m_needed = 0;           // blocks the current partition needs for directories and data
  std::vector<uint64_t> m_bounds;  // bytes each partition takes at most
  std::vector<FileSource> m_files;
};

// Reads a whole file of `size` bytes; false when it cannot be read or its size changed.
bool ReadWhole(const Kelvo::FString& path, int64_t size, std::vector<uint8_t>* data) {
  Kelvo::File* file = path.Open("rb");
  if (file == nullptr) return false;
  data->resize(size_t(size) + 1);  // one byte more, to notice a file that grew
  long total = 0;
  for (long n; total < long(data->size()) &&
               (n = file->Read(long(data->size()) - total, data->data() + total)) > 0;) {
    total += n;
  }
  const bool failed = file->Failed();
  file->Close();
  if (failed || total != size) return false;
  data->resize(size_t(size));
  return true;
}

}  // namespace

std::string DiscNameProblem(const std::string& name) {
  if (name.empty()) return "an empty name cannot go onto the disc";
  if (name.size() > size_t(KelvoDisc::kNameLength)) return "name longer than 12 characters";
  for (const char c : name) {
    if (c == '\0' || std::strchr(KelvoDisc::kAlphabet, c) == nullptr) {
      return "name outside the disc's alphabet (0-9, A-Z, space, # + - .)";
    }
  }
  if (name.back() == ' ') return "name ends with a space, which the disc drops";
  return "";
}

bool ReadDiscFolder(Session& session, const std::string& text, const Kelvo::FString& folder,
                    KelvoDisc::Disc* disc, DiscFolderCounts* counts) {
  std::vector<Entry> entries;
  Kelvo::FStat record;
  Kelvo::FScan scan(folder, &record, 0x7, "*");
  while (Kelvo::FStat* entry = scan.Next()) {
    Entry taken{entry->name, entry->IsDir(), false, 0};
    // A write into the folder, running or killed, is no content of the disc.
    if (!taken.folder && Kelvo::FPendingFile::IsTemporaryName(LastNameOf(taken.name).c_str())) {
      continue;
    }
    if (!taken.folder) {
      Kelvo::FString path(folder);
      path += entry->name;
      Kelvo::FStat status;
      taken.regular = path.Stat(&status) != nullptr && (status.attrib & Kelvo::kAttribArchive);
      taken.size = status.size;
    }
    entries.push_back(taken);
  }
  DiscReader reader(session, text, disc);
  for (const Entry& entry : entries) reader.Take(entry);
  if (!reader.ok()) return false;
  if (disc->partitions.empty()) {
    session.Fail("no partition folders (A, B, C, ...) in", text);
    return false;
  }

  // The contents, file by file in description order.
  size_t next = 0;
  for (KelvoDisc::Partition& partition : disc->partitions) {
    ++counts->partitions;
    for (KelvoDisc::Volume& volume : partition.volumes) {
      ++counts->volumes;
      for (KelvoDisc::File& file : volume.files) {
        const FileSource& source = reader.Files()[next++];
        if (Interrupted()) {
          session.Fail("interrupted", text);
          return false;
        }
        Kelvo::FString path(folder);
        path += source.relative.c_str();
        if (!ReadWhole(path, source.size, &file.data)) {
          session.Fail("cannot read", source.where);
          return false;
        }
        ++counts->files;
        counts->bytes += source.size;
      }
    }
  }
  return true;
}

}  // namespace KelvoTool
