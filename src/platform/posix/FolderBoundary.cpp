// Link resolution inside a drive's folder: the kernel's own (openat2) where it has one, else
// one component at a time through lstat and readlink, each asked only of a place already known
// to lie inside the folder.
#include "platform/posix/FolderBoundary.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/posix/ChangeRules.h"
#include "platform/posix/Syscalls.h"

namespace Kelvo {
namespace Platform {
namespace {

constexpr int kMaxLinks = 40;  // as many as the host itself follows in one path

bool Fail(int error) {
  errno = error;
  return false;
}

// The non-empty components of `text` between "/", "." ones left out.
std::vector<std::string> Components(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    if (end > at && !(end == at + 1 && text[at] == '.')) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The target of the link at `path`; false, errno set, when it cannot be read.
bool LinkTarget(const std::string& path, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = Sys::Calls().readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (size_t(length) < buffer.size()) {
      target->assign(buffer.data(), size_t(length));
      return !target->empty() || Fail(ENOENT);
    }
    buffer.resize(buffer.size() * 2);  // a target that filled the buffer may have been cut
  }
}

int Openat2(int folder, const char* path, int flags, mode_t mode, uint64_t resolve) {
  struct open_how how {};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  // openat2 refuses a mode where nothing is made (O_TMPFILE holds O_DIRECTORY's bit).
  const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  how.mode = makes ? mode : 0;
  how.resolve = resolve;
  return RetryInterrupted([&] { return Sys::Calls().openat2(folder, path, &how, sizeof how); });
}

// Whether the kernel meets no link on the way to `path` (its last component's own kept with
// `keepLast`) before it ends or reaches a component that does not exist: one lookup instead of
// the walk's one per component, which a deep tree makes the walk's main cost.
bool NoLinkOnTheWay(const std::string& path, bool keepLast) {
  const int fd =
      Openat2(AT_FDCWD, path.c_str(), O_PATH | (keepLast ? O_NOFOLLOW : 0), 0, RESOLVE_NO_SYMLINKS);
  if (fd < 0) return errno == ENOENT;
  Sys::Calls().close(fd);
  return true;
}

class Walk {
 public:
  explicit Walk(const std::string& root)
      : m_root(root), m_rootParts(Components(root)), m_at(root) {}

  // Walks `parts` from the root; the last one is followed when it is a link and `followLast`.
  // Answers the place reached in `out`.
  bool Run(const std::vector<std::string>& parts, bool followLast, std::string* out) {
    m_pending.assign(parts.begin(), parts.end());
    bool mayJump = false;
    while (!m_pending.empty()) {
      if (mayJump && !ClimbPending()) {
        mayJump = false;
        if (JumpToTheEnd(followLast)) break;
      }
      const std::string part = m_pending.front();
      m_pending.pop_front();
      if (part == "..") {
        // Only a link's target holds "..": the texts have theirs resolved already.
        if (m_at != m_root) {
          m_at = m_at.substr(0, std::max<size_t>(m_at.rfind('/'), 1));
        } else if (!m_rootParts.empty() && !ReturnFromAbove(m_rootParts.size() - 1)) {
          return false;  // above the host's own root there is nothing to climb to
        }
        continue;
      }
      const std::string next = Joined(m_at, part);
      const bool last = m_pending.empty();
      struct stat status;
      if (Sys::Calls().fstatat(AT_FDCWD, next.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // What does not exist holds no link: the rest is named as it stands (names about to
        // be made, or a path the host will find missing itself). A ".." in it would climb
        // from a place that is not there, so such a rest is refused as missing.
        if (errno != ENOENT) return false;
        m_at = next;
        for (const std::string& rest : m_pending) {
          if (rest == "..") return false;
          m_at.append("/").append(rest);
        }
        m_pending.clear();
        break;
      }
      if (S_ISLNK(status.st_mode) && (!last || followLast)) {
        if (!Follow(next)) return false;
        mayJump = true;  // what follows a link seldom holds another
        continue;
      }
      if (!last && !S_ISDIR(status.st_mode)) return Fail(ENOTDIR);
      m_at = next;
    }
    *out = m_at;
    return true;
  }

 private:
  bool ClimbPending() const {
    return std::find(m_pending.begin(), m_pending.end(), "..") != m_pending.end();
  }

  // Where no link lies on the rest of the way, one lookup settles it: the place reached is the
  // rest named below where the walk stands.
  bool JumpToTheEnd(bool followLast) {
    std::string end = m_at;
    for (const std::string& part : m_pending) {
      if (end.back() != '/') end += '/';
      end += part;
    }
    if (!NoLinkOnTheWay(end, !followLast)) return false;
    m_at = std::move(end);
    m_pending.clear();
    return true;
  }

  // Puts the target of the link at `link` in front of what is still to walk.
  bool Follow(const std::string& link) {
    if (++m_links > kMaxLinks) return Fail(ELOOP);
    std::string target;
    if (!LinkTarget(link, &target)) return false;
    const std::vector<std::string> parts = Components(target);
    m_pending.insert(m_pending.begin(), parts.begin(), parts.end());
    if (target[0] != '/') return true;
    m_at = m_root;
    return ReturnFromAbove(0);
  }

  // The walk stands `depth` folders deep on the way to the root (its first `depth` folders,
  // known from the root's own canonical name) and goes on with what is pending: it may go up
  // and down there without asking the host, and comes back to the root only by naming the
  // root's own folders. Anywhere else lies outside, unless the root is the host's own.
  bool ReturnFromAbove(size_t depth) {
    if (m_rootParts.empty()) return true;  // nothing lies above the host's root
    while (depth < m_rootParts.size()) {
      if (m_pending.empty()) return Fail(EACCES);
      const std::string part = m_pending.front();
      m_pending.pop_front();
      if (part == "..") {
        if (depth > 0) --depth;
      } else if (part == m_rootParts[depth]) {
        ++depth;
      } else {
        return Fail(EACCES);
      }
    }
    m_at = m_root;
    return true;
  }

  const std::string& m_root;
  const std::vector<std::string> m_rootParts;
  std::string m_at;  // the place reached: the root or below it, never a link
  std::deque<std::string> m_pending;
  int m_links = 0;
};

// Failures after which only the walk knows the answer: see kAskTheWalk. EINVAL and E2BIG say
// the kernel does not know the flags or the structure.
bool Undecided(int error) {
  return error == ENOSYS || error == EXDEV || error == ELOOP || error == EAGAIN ||
         error == EINVAL || error == E2BIG;
}

// Whether `path` is `root` followed by plain names only (none empty, "." or ".."), so that,
// where it meets no link, the walk names it as it stands.
bool NamesItself(const std::string& root, const std::string& path) {
  if (path.compare(0, root.size(), root) != 0) return false;
  size_t at = root.size();
  if (root != "/") {
    if (at == path.size()) return true;
    if (path[at] != '/') return false;
    ++at;
  }
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string_view name(path.data() + at, end - at);
    if (name.empty() || name == "." || name == "..") return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

int OpenConfined(const std::string& root, const std::string& path, int flags, mode_t mode) {
  // The path's ".." are folded already, so where it has no link it names a place below root
  // by its text alone: one lookup, as the host makes for any path.
  int fd = Openat2(AT_FDCWD, path.c_str(), flags, mode, RESOLVE_NO_SYMLINKS);
  // An exclusive make stops at a last link; the folder's rule makes the file it leads to.
  if (fd < 0 && errno == EEXIST && (flags & O_EXCL) != 0) return kAskTheWalk;
  if (fd >= 0 || !Undecided(errno)) return fd;
  if (errno != ELOOP) return kAskTheWalk;
  // Nothing lies above the host's root: the host's own following is the walk's.
  if (root == "/") {
    return RetryInterrupted(
        [&] { return Sys::Calls().open(path.c_str(), flags | O_CLOEXEC, mode); });
  }
  const int folder = RetryInterrupted(
      [&] { return Sys::Calls().open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0); });
  if (folder < 0) return kAskTheWalk;
  const std::string relative = path.size() > root.size() ? path.substr(root.size() + 1) : ".";
  // RESOLVE_BENEATH rather than RESOLVE_IN_ROOT: the latter reads an absolute link, and a ".."
  // above the folder, as if the folder were the host's root, and so opens a file other than the
  // one the link names; the folder's rule refuses such a link instead.
  fd = Openat2(folder, relative.c_str(), flags, mode, RESOLVE_BENEATH);
  const int error = errno;
  Sys::Calls().close(folder);
  errno = error;
  if (fd >= 0 || !Undecided(error)) return fd;
  return kAskTheWalk;
}

bool ResolveInsideFolder(const std::string& root, const std::string& path, LastLink last,
                         std::string* out) {
  const bool namedAsFolder = !path.empty() && path.back() == '/';
  if (NamesItself(root, path) && NoLinkOnTheWay(path, last == LastLink::kKeep && !namedAsFolder)) {
    *out = path;
    return true;
  }
  std::vector<std::string> parts = Components(path.substr(root == "/" ? 0 : root.size()));
  if (parts.empty()) {
    *out = path;
    return true;
  }
  std::string reached;
  // The host follows a last link named with a "/" whatever the call: it must lead inside too.
  if (last == LastLink::kFollow || namedAsFolder) {
    if (!Walk(root).Run(parts, true, &reached)) return false;
  }
  if (last == LastLink::kKeep) {
    const std::string name = parts.back();
    parts.pop_back();
    std::string folder;
    if (!Walk(root).Run(parts, true, &folder)) return false;
    reached = Joined(folder, name);
  }
  if (namedAsFolder && reached != "/") reached += '/';
  *out = std::move(reached);
  return true;
}

}  // namespace Platform
}  // namespace Kelvo
