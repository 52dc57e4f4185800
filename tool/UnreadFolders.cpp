// Error lines for the folders a scan could not read.
#include "UnreadFolders.h"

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

}  // namespace KelvoTool
