// The file copy behind CopyFileA and behind a move across file systems.
#pragma once

#include <sys/types.h>

#include <string>

namespace Kelvo {
namespace Platform {

class PosixPendingFile;
}  // namespace Platform
namespace OS {
struct CopyProgress;
}  // namespace OS
namespace Platform {

// Copies the bytes from `in`'s position to its end onto `out`: the kernel's copy inside the file
// system first, then sendfile, then reads and writes, each going on where the one before
// stopped. `size` is the length the source had when opened. `progress`, when given, is told
// after each piece, and the pieces are smaller, so that it hears often enough to show.
bool CopyContents(int in, PosixPendingFile* out, off_t size,
                  const OS::CopyProgress* progress = nullptr);

// CopyFileA on POSIX paths: the regular file `source` (a link is refused) copied with its
// permission bits and modification time through a pending file beside `destination`.
bool CopyResolvedFile(const std::string& source, const std::string& destination, bool failIfExists);

}  // namespace Platform
}  // namespace Kelvo
