// Error lines for the folders a scan could not read, and for the volumes it cannot show.
#include "UnreadFolders.h"

#include <kelvo/FSDrux.h>
#include <kelvo/VInfo.h>

#include "PathArgs.h"

namespace KelvoTool {

std::string UnreadPlace(const std::string& text, const std::string& folder) {
  return folder.empty() ? text : JoinForDisplay(text, folder);
}

void ReportUnreadFolders(Session& session, const std::string& text, const Kelvo::FScan& scan) {
  for (int i = 0; i < scan.FailureCount(); ++i) {
    session.Fail(scan.FailureReason(i), UnreadPlace(text, scan.FailedFolder(i)));
  }
  if (scan.Failed() && scan.FailureCount() == 0) session.Fail("cannot read every folder of", text);
}

bool ReportUnreadFoldersOf(Session& session, const std::string& text, const Kelvo::FString& path) {
  Kelvo::FStat record;
  Kelvo::FScan scan(path, &record, 0x7, "*");
  while (scan.Next() != nullptr) {
  }
  ReportUnreadFolders(session, text, scan);
  return scan.Failed();
}

void ReportUnlistedVolumes(Session& session, const std::string& text, const SamplerPlace& place,
                           const std::string& why) {
  if (place.level != SamplerPlace::kDisc && place.level != SamplerPlace::kPartition) return;
  for (int partition = 0; partition < place.disc->GetNumDruxPartitions(); ++partition) {
    if (place.level == SamplerPlace::kPartition && partition != place.partition) continue;
    const Kelvo::FSDruxPart* header = place.disc->GetPartition(partition);
    const std::string prefix =
        place.level == SamplerPlace::kDisc ? std::string(1, char('A' + partition)) + "/" : "";
    for (int slot = 0; slot < kListedVolumeSlots; ++slot) {
      const Kelvo::FSDruxPartEntry volume = header->Volume(slot);
      const std::string name = DiscName(volume.Name());
      if (volume.InUse() && (name == "." || name == "..") &&
          header->FindListedVolume(name.c_str()) == slot) {
        session.Fail(why, JoinForDisplay(text, prefix + name + "/"));
      }
    }
  }
}

}  // namespace KelvoTool
