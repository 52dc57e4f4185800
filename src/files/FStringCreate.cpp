// FString::Create: an empty file (or one kept as it is), or a folder with its missing parents.
#include <cstdio>

#include "files/FolderChain.h"
#include "files/HostText.h"
#include "kelvo/FString.h"
#include "platform/OS.h"

namespace Kelvo {

bool FString::Create(bool keepExisting) const {
  if (IsDruxPath()) return false;
  const Rendering text = TakeRendering(GetWin32Path(true, true));
  if (!text) return false;
  if (!isFile()) return MakeFolderChain(text.get());
  // Appending makes a missing file and leaves an existing one whole: no failure to open the
  // file for reading can lead to its being emptied.
  FILE* stream = OS::FOpen(text.get(), keepExisting ? "ab" : "w+b");
  return stream != nullptr && std::fclose(stream) == 0;
}

}  // namespace Kelvo
