// FString::Move2: a rename within a drive, a copy and a removal across drives.
#include <strings.h>

#include <cstring>

#include "files/HostText.h"
#include "kelvo/FString.h"
#include "platform/OS.h"

namespace Kelvo {
namespace {

bool SameDrive(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcasecmp(a, b) == 0;
}

}  // namespace

bool FString::Move2(const FString& destination) const {
  if (!SameDrive(GetDrive(), destination.GetDrive())) {
    return Copy2(destination, nullptr) && Delete(false);
  }
  const Rendering source = TakeRendering(GetWin32Path(true, true));
  const Rendering folder = TakeRendering(destination.GetWin32Path(false, false));
  const Rendering name = TakeRendering(destination.GetFile(true));
  if (!source || !folder) return false;
  // Without a destination name the source keeps its own (a folder's text ends with "\", so a
  // folder takes the destination folder's place).
  const char* ownName = std::strrchr(source.get(), '\\') + 1;
  HostText target;
  if (!target.Assign(folder.get(), name ? name.get() : ownName)) return false;
  return OS::MoveFileA(source.get(), target.Get());
}

}  // namespace Kelvo
