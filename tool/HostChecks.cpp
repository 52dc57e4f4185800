// Shared checks of the write commands.
#include "HostChecks.h"

#include <algorithm>

#include "OwnedText.h"
#include "SamplerPlace.h"

namespace KelvoTool {

bool RequireHostPath(Session& session, const std::string& text, const Kelvo::FString& path) {
  if (!path.IsDruxPath()) return true;
  session.Fail("sampler discs are read-only", text);
  return false;
}

bool RequireExisting(Session& session, const std::string& text, const Kelvo::FString& path) {
  if (path.Exists()) return true;
  session.Fail("no such file or folder", text);
  return false;
}

int64_t SizeForProgress(const Kelvo::FString& path) {
  if (path.IsDruxPath()) return std::max<int64_t>(SamplerFileSize(path), 0);
  return std::max<int64_t>(path.GetSize(), 0);
}

std::string HostText(Session& session, const Kelvo::FString& path) {
  std::string text;
  if (session.drives.HostPathOf(path, &text)) return text;
  return TakeText(path.GetPath_OS(true, true));
}

}  // namespace KelvoTool
