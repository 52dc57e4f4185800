// The host file copy: CopyFileA, and once more after clearing the read-only bit when the flags
// ask for read-only destinations to be replaced too.
#include "files/HostFileCopy.h"

#include <cerrno>

#include "files/HostText.h"
#include "kelvo/FSCopyInfo.h"
#include "kelvo/FStat.h"
#include "platform/OS.h"

namespace Kelvo {

bool CopyHostFile(const char* source, const char* folder, const char* name, uint32_t flags,
                  const OS::CopyProgress* progress) {
  HostText destination;
  if (!destination.Assign(folder, name)) return false;
  const bool replace = (flags & (kCopyReplace | kCopyReplaceReadOnly)) != 0;
  if (OS::CopyFileA(source, destination.Get(), !replace, progress)) return true;
  if (!(flags & kCopyReplaceReadOnly)) return false;

  const uint32_t attributes = OS::GetFileAttributesA(destination.Get());
  if (attributes == OS::kInvalidFileAttributes || !(attributes & kAttribReadOnly)) return false;
  if (!OS::SetFileAttributesA(destination.Get(), attributes & ~kAttribReadOnly)) return false;
  if (OS::CopyFileA(source, destination.Get(), false, progress)) return true;
  // The old file is still there: it keeps its read-only bit as well.
  const int error = errno;
  OS::SetFileAttributesA(destination.Get(), attributes);
  errno = error;
  return false;
}

}  // namespace Kelvo
