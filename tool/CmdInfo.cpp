// kelvo info: the status and times of a host entry, or the layout of a sampler disc: its
// label, partitions and volumes, with each volume's entries as the volume record lists them.
#include <kelvo/FSDrux.h>
#include <kelvo/FStat.h>
#include <kelvo/FString.h>
#include <kelvo/VDruxInfo.h>
#include <kelvo/VInfo.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "Format.h"
#include "Json.h"
#include "OwnedText.h"
#include "PathArgs.h"
#include "SamplerPlace.h"
#include "Table.h"
#include "UnreadFolders.h"

namespace KelvoTool {

namespace {

// Where the facts go: lines on the output, or the members of a JSON document.
struct Output {
  Session& session;
  Json* json;  // null for text

  void Field(const char* key, const std::string& value) const {
    if (json != nullptr) {
      (*json)[key] = value;
    } else {
      std::fprintf(session.Out(), "%-11s %s\n", key, Printable(value).c_str());
    }
  }
};

const char* EntryKind(uint8_t type) {
  switch (type) {
    case 's':
      return "sample";
    case 'p':
      return "program";
    case 'd':
      return "kind D";
    case 'x':
      return "kind X";
  }
  return "?";
}

void HostInfo(const Output& out, const std::string& text, const Kelvo::FString& path) {
  Kelvo::FStat record;
  if (path.Stat(&record) == nullptr) {
    out.session.Fail("no such file or folder", text);
    return;
  }
  out.Field("path", TakeText(path.GetPath_OS(true, true)));
  out.Field("kind", record.IsDir() ? "folder" : "file");
  if (!record.IsDir()) {
    if (out.json != nullptr) {
      (*out.json)["size"] = record.size;
    } else {
      out.Field("size", std::to_string(record.size));
    }
  }
  out.Field("attributes", AttributeLetters(record.attrib));
  out.Field("created", LocalTimeWithSeconds(record.time_create));
  out.Field("accessed", LocalTimeWithSeconds(record.time_access));
  out.Field("modified", LocalTimeWithSeconds(record.time_write));
}

void VolumeInfo(const Output& out, Kelvo::VInfo* disc, int partition, int slot, Json* volumes) {
  Session& session = out.session;
  const Kelvo::FSDruxPartEntry volume = disc->GetPartition(partition)->Volume(slot);
  const std::string name = DiscName(volume.Name());
  std::vector<Kelvo::FSDruxEntry> entries(Kelvo::kDruxDirEntries);
  // By table entry: a name may stand for more than one volume of the partition.
  Kelvo::VDruxInfo* record = dynamic_cast<Kelvo::VDruxInfo*>(disc);
  const int count = record != nullptr ? record->GetVolEntriesAt(partition, slot, entries.data(),
                                                                int(entries.size()))
                                      : -1;
  Json* json = nullptr;
  if (volumes != nullptr) {
    volumes->push_back({{"name", name}, {"tableEntry", slot}});
    json = &volumes->back();
  }
  if (count < 0) {
    if (json != nullptr) {
      (*json)["readable"] = false;
    } else {
      std::fprintf(session.Out(), "  %s (table entry %d): directory unreadable\n", name.c_str(),
                   slot);
    }
    session.Fail("cannot read the volume's directory",
                 std::string("/DRUX_") + char('A' + disc->DriveNumber()) + "/" +
                     char('A' + partition) + "/" + name + "/");
    return;
  }
  if (json != nullptr) {
    Json entryList = Json::array();
    for (int i = 0; i < count; ++i) {
      const Kelvo::FSDruxEntry& entry = entries[size_t(i)];
      entryList.push_back({{"name", DiscName(entry.Name())},
                           {"type", EntryKind(entry.Type())},
                           {"size", entry.Size()}});
    }
    (*json)["readable"] = true;
    (*json)["directoryBlock"] = volume.DirectoryBlock();
    (*json)["entries"] = entryList;
    return;
  }
  std::fprintf(session.Out(), "  %s (table entry %d, directory block %u): %d %s\n", name.c_str(),
               slot, unsigned(volume.DirectoryBlock()), count, count == 1 ? "entry" : "entries");
  Table table({Table::kLeft, Table::kLeft, Table::kRight});
  for (int i = 0; i < count; ++i) {
    const Kelvo::FSDruxEntry& entry = entries[size_t(i)];
    table.Add(
        {"    " + DiscName(entry.Name()), EntryKind(entry.Type()), std::to_string(entry.Size())});
  }
  table.Print(session.Out());
}

void PartitionInfo(const Output& out, Kelvo::VInfo* disc, int partition, int onlySlot,
                   Json* partitions) {
  const Kelvo::FSDruxPart* header = disc->GetPartition(partition);
  std::vector<int> slots;
  for (int slot = 0; slot < kListedVolumeSlots; ++slot) {
    if (header->Volume(slot).InUse() && (onlySlot < 0 || slot == onlySlot)) slots.push_back(slot);
  }
  Json* json = nullptr;
  if (partitions != nullptr) {
    partitions->push_back({{"name", std::string(1, char('A' + partition))},
                           {"blocks", header->SizeInBlocks()},
                           {"startSector", int(header->startSector)},
                           {"validHeader", header->PassCheck()},
                           {"volumes", Json::array()}});
    json = &partitions->back()["volumes"];
  } else {
    std::fprintf(out.session.Out(), "partition %c: %u blocks from sector %d, %zu %s\n",
                 char('A' + partition), unsigned(header->SizeInBlocks()), int(header->startSector),
                 slots.size(), slots.size() == 1 ? "volume" : "volumes");
  }
  if (!header->PassCheck()) {
    if (json == nullptr) {
      std::fprintf(out.session.Out(),
                   "  header without the words 0, 3333, 6666: volumes not read\n");
    }
    return;
  }
  for (int slot : slots) VolumeInfo(out, disc, partition, slot, json);
}

void SamplerInfo(const Output& out, const std::string& text, const Kelvo::FString& path) {
  Session& session = out.session;
  SamplerPlace place;
  if (!LocateSamplerPlace(session, text, path, &place)) return;
  Kelvo::VInfo* disc = place.disc;
  if (place.level == SamplerPlace::kFile) {
    const std::string ext = path.GetExtension() != nullptr ? path.GetExtension() : "";
    out.Field("file", TakeText(path.GetPath(true, true)));
    out.Field("type", ext == "S" ? "sample" : ext == "P" ? "program" : "file");
    if (out.json != nullptr) {
      (*out.json)["size"] = SamplerFileSize(path);
    } else {
      out.Field("size", std::to_string(SamplerFileSize(path)));
    }
    return;
  }
  const char letter = char('A' + disc->DriveNumber());
  out.Field("disc", std::string("/DRUX_") + letter + "/");
  const char* image = session.drives.ImageIn(letter);
  if (image != nullptr) out.Field("image", image);
  const int count = disc->GetNumDruxPartitions();
  // A run that ended on a header that cannot be read may hide any number of partitions.
  const bool cutShort = disc->DruxPartitionsCutShort();
  const char next = char('A' + count);
  Json* partitions = nullptr;
  if (out.json != nullptr) {
    (*out.json)["label"] = disc->LongName() != nullptr ? Json(disc->LongName()) : Json();
    (*out.json)["partitionCount"] = count;
    (*out.json)["partitionsCutShort"] = cutShort;
    (*out.json)["partitions"] = Json::array();
    partitions = &(*out.json)["partitions"];
  } else {
    out.Field("label", disc->LongName() != nullptr ? disc->LongName() : "-");
    out.Field("partitions", std::to_string(count) +
                                (cutShort ? std::string(" or more (the header of partition ") +
                                                next + " cannot be read)"
                                          : std::string()));
    std::fprintf(session.Out(), "\n");
  }
  for (int partition = 0; partition < count; ++partition) {
    if (place.level != SamplerPlace::kDisc && partition != place.partition) continue;
    PartitionInfo(out, disc, partition, place.volumeSlot, partitions);
  }
  if (cutShort && place.level == SamplerPlace::kDisc) {
    if (partitions == nullptr)
      std::fprintf(session.Out(), "partition %c: header unreadable\n", next);
    session.Fail("cannot read the partition header", UnreadPlace(text, std::string(1, next) + "/"));
  }
}

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kInfoCommand, args, 1, 1, &status)) return status;
  const std::string& text = args.operands[0];
  Kelvo::FString path;
  if (!ResolvePath(session, text, &path)) return session.Status();
  Json document = Json::object();
  const Output out{session, args.Has('j') ? &document : nullptr};
  if (path.IsDruxPath()) {
    SamplerInfo(out, text, path);
  } else {
    HostInfo(out, text, path);
  }
  if (out.json != nullptr && !document.empty()) PrintJsonDocument(session, document);
  return session.Status();
}

}  // namespace

extern const CommandInfo kInfoCommand = {
    "info",
    "show a file's status and times, or the layout of a sampler disc",
    "kelvo info [--json] PATH",
    "For a host file or folder: its kind, size, attributes and the times it was made,\n"
    "last read and last changed. For a sampler disc (an image, or /DRUX_D/): its label,\n"
    "its partitions and volumes, and every entry of each volume with its type and\n"
    "size. For a partition or a volume: that part of the disc only.\n"
    "  --json  one JSON document on the output with the same facts\n",
    "j",
    "",
    Run,
    "json=j",
};

}  // namespace KelvoTool
