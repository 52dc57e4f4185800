// FString::Copy2: a host file, a sampler file or a host folder's tree, to a host file or into a
// host folder.
#include <cerrno>
#include <cstring>

#include "files/FolderChain.h"
#include "files/FolderCopy.h"
#include "files/HostFileCopy.h"
#include "files/HostText.h"
#include "files/SamplerCopy.h"
#include "files/TreeEntry.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FString.h"
#include "platform/OS.h"

namespace Kelvo {

bool FString::Copy2(const FString& destination, FSCopyInfo* info) const {
  if (destination.IsDruxPath()) return false;
  const bool intoFolder = !destination.isFile();
  // A sampler folder, or a sampler file without a destination name, has no copy.
  if (IsDruxPath() && (intoFolder || !isFile())) return false;

  const Rendering source = TakeRendering(GetWin32Path(true, true));
  const Rendering folder = TakeRendering(destination.GetWin32Path(false, false));
  if (!source || !folder) return false;
  // A folder copied into its own tree would meet its own copies on the walk.
  if (intoFolder && !isFile() && OS::IsSameOrInside(source.get(), folder.get())) return false;

  if (OS::Access(folder.get(), 0) != 0 && !MakeFolderChain(folder.get())) return false;

  const uint32_t flags = info != nullptr ? info->flags : 0;
  if (!intoFolder) {
    if (IsDruxPath()) {
      const Rendering target = TakeRendering(destination.GetWin32Path(true, true));
      return target && CopySamplerFile(*this, target.get());
    }
    const Rendering name = TakeRendering(destination.GetFile(true));
    return name && CopyHostFile(source.get(), folder.get(), name.get(), flags);
  }
  if (isFile()) {
    // One file into a folder goes under its own name.
    const char* ownName = std::strrchr(source.get(), '\\') + 1;
    if (!IsPlainName(ownName)) return false;
    return CopyHostFile(source.get(), folder.get(), ownName, flags);
  }
  return CopyFolderTree(*this, destination, info);
}

}  // namespace Kelvo
