// kelvo drives: the registry of drive letters as a table.
#include <kelvo/FString.h>
#include <kelvo/FSystem.h>
#include <kelvo/VInfo.h>

#include <string>

#include "Commands.h"
#include "Format.h"
#include "Json.h"
#include "Table.h"

namespace KelvoTool {

namespace {

std::string OrDash(const char* text) { return text != nullptr && text[0] != '\0' ? text : "-"; }

int Run(Session& session, const CommandArgs& args) {
  int status = kExitOk;
  if (!CountOperands(session, kDrivesCommand, args, 0, 0, &status)) return status;
  Kelvo::FSystem* registry = Kelvo::FString::GetFileSystem();
  Json drives = Json::array();
  Table table({Table::kLeft, Table::kLeft, Table::kLeft, Table::kLeft, Table::kLeft, Table::kRight,
               Table::kLeft, Table::kRight});
  table.Add({"DRIVE", "TYPE", "SHORT", "LONG", "MEDIA", "FREE", "LABEL", "PARTITIONS"});
  for (int drive = 0; drive < registry->GetMaxDriveNum(); ++drive) {
    Kelvo::VInfo* record = registry->GetVolumeInfo(drive);
    if (record == nullptr) continue;
    const int64_t free = record->IsPresent() ? record->GetFreeHDSpace() : -1;
    if (args.Has('j')) {
      const auto textOrNull = [](const char* text) {
        return text != nullptr && text[0] != '\0' ? Json(text) : Json();
      };
      Json entry = {{"drive", std::string(1, char('A' + drive)) + ":"},
                    {"type", DriveTypeName(record->MediaType())},
                    {"short", textOrNull(record->ShortName())},
                    {"long", textOrNull(record->LongName())},
                    {"media", record->IsPresent()},
                    {"free", free >= 0 ? Json(free) : Json()},
                    {"samplerDisc", record->IsDrux()}};
      if (record->IsDrux()) {
        entry["label"] = textOrNull(record->LongName());
        entry["partitions"] = record->GetNumDruxPartitions();
      }
      drives.push_back(entry);
      continue;
    }
    std::vector<std::string> row = {
        std::string(1, char('A' + drive)) + ":",
        DriveTypeName(record->MediaType()),
        OrDash(record->ShortName()),
        OrDash(record->LongName()),
        record->IsPresent() ? "yes" : "no",
        free >= 0 ? HumanSize(free) : "-",
    };
    if (record->IsDrux()) {
      // A sampler disc's long name is its label.
      row.push_back(OrDash(record->LongName()));
      row.push_back(std::to_string(record->GetNumDruxPartitions()));
    }
    table.Add(row);
  }
  if (args.Has('j')) {
    PrintJsonDocument(session, {{"drives", drives}});
  } else {
    table.Print(session.Out());
  }
  return session.Status();
}

}  // namespace

extern const CommandInfo kDrivesCommand = {
    "drives",
    "list the drive letters, their media and free space",
    "kelvo drives [--json]",
    "Shows every drive letter in use: its type, short and long name, whether media is\n"
    "present and the free space. A sampler disc adds its label and its number of\n"
    "partitions. Drives set up with --cd and --drive, and images named as paths, are\n"
    "listed too.\n"
    "  --json  one JSON document on the output with the same facts\n",
    "j",
    "",
    Run,
    "json=j",
};

}  // namespace KelvoTool
