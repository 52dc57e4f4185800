// Symbolic links met on the way to a path below a folder drive's folder are followed only
// while they lead to places inside that folder, as a file server without "wide links" does:
// a drive's folder is the same boundary for links that it is for "..".
#pragma once

#include <sys/types.h>

#include <string>

namespace Kelvo {
namespace Platform {

// What becomes of a link in the path's last component.
enum class LastLink {
  kKeep,    // named as it is: the call acts on the link itself (delete, rename, its own status)
  kFollow,  // followed like every other link: the call acts on what the path leads to
};

// `root` is a drive's canonical folder and `path` a path below it, as TranslateHostPath makes
// them. Resolves every link among the folders on the way, and the last component's too with
// kFollow or when `path` ends with "/" (where the host would follow it), asking the host about
// nothing outside `root`. `*out` is `path` with those links replaced by where they lead, so
// that the host walks it without meeting a link, save the kept last component. From the first
// component that does not exist on, the path is left as named (it may be about to be made, or
// the host will find it missing).
// False, errno set, when a link leads out of `root` (EACCES), after 40 links (ELOOP), when a
// file stands where a folder is named (ENOTDIR) or a link's target climbs with ".." from a
// place that does not exist (ENOENT); `*out` is then untouched.
bool ResolveInsideFolder(const std::string& root, const std::string& path, LastLink last,
                         std::string* out);

// OpenConfined's answer when the kernel cannot tell what the walk above would: ask the walk.
constexpr int kAskTheWalk = -2;

// Opens `path` (below `root`, as TranslateHostPath makes it) with `flags` (O_CLOEXEC added),
// through the kernel's own confinement: first as named, no link allowed on the way; where there
// is a link, from `root`'s descriptor with RESOLVE_BENEATH, which follows links only while they
// stay below it (O_NOFOLLOW keeps a last link from being followed). Answers the descriptor, or
// -1 with errno set for a failure that stands (ENOENT, ENOTDIR, EACCES...). kAskTheWalk when the
// kernel has no openat2 (ENOSYS), or refused a link the walk may still take: an absolute one, or
// one that climbs above `root` (EXDEV; the walk lets both back in when they lead inside), or ran
// out of links (ELOOP), or saw the tree change under a ".." (EAGAIN).
int OpenConfined(const std::string& root, const std::string& path, int flags, mode_t mode);

}  // namespace Platform
}  // namespace Kelvo
