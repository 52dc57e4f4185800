// Shared descriptor rules: safe data-file names, bounded whole-file reads, data-file opening.
#include "disc/DataFileName.h"

#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace Kelvo {

// Backslashes are rewritten first, so the later tests need to look for one separator only. The
// name is changed even when it is then refused.
bool SafeDataFileName(std::string* name) {
  for (char& c : *name) {
    if (c == '\\') c = '/';
  }
  const std::string& text = *name;
  if (text.empty() || text[0] == '/' || text.back() == '/') return false;
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') return false;  // a drive
  // The opener gets the path through c_str(), which ends at the first NUL, so a name with one
  // inside would open a different file from the one checked here.
  if (text.find('\0') != std::string::npos) return false;
  for (size_t at = 0;;) {
    const size_t end = text.find('/', at);
    // Compares a whole component, not a substring: "a..b" passes, while "a/../b" is refused when
    // at is 2 and end is 4.
    if (text.compare(at, end == std::string::npos ? std::string::npos : end - at, "..") == 0) {
      return false;
    }
    if (end == std::string::npos) return true;
    at = end + 1;
  }
}

size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of("/\\");  // Windows takes either separator
#else
  return path.rfind('/');
#endif
}

std::string FolderOf(const char* path) {
  const std::string text(path);
  const size_t slash = LastSeparator(text);
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

std::string WithoutExtension(const std::string& path) {
  const size_t slash = LastSeparator(path);
  const size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder: "x.d/disc" has its dot at 1 and its slash
  // at 3 and comes back whole, while "x.d/disc.mds" gives "x.d/disc".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

Status ReadDescriptor(const Sys::Table& calls, const char* path, uint64_t maxBytes,
                      const char* what, std::string* out) {
  const DiscFile file = DiscFile::Open(calls, path);
  if (!file.IsOpen()) {
    return Status::FromErrno(errno, (std::string("cannot open ") + what).c_str());
  }
  uint64_t size = 0;
  if (!file.RegularFileSize(&size)) {
    return Status::Fail(StatusCode::kBadInput, 0, "%s is not a regular file", what);
  }
  // Tested before the buffer is sized, so the file's own length can't force an allocation beyond
  // maxBytes.
  if (size > maxBytes) {
    return Status::Fail(StatusCode::kCorrupt, 0, "%s is larger than %llu bytes", what,
                        static_cast<unsigned long long>(maxBytes));
  }
  out->assign(size_t(size), '\0');
  // An empty file succeeds with an empty string and no read. After a failed read, out has the full
  // size but no usable content.
  if (size != 0 && !file.ReadAt(0, size_t(size), &(*out)[0])) {
    return Status::FromErrno(errno, (std::string("cannot read ") + what).c_str());
  }
  return Status();
}

Status OpenDataFile(const Sys::Table& calls, const std::string& path, const std::string& name,
                    DataFile* out) {
  // The file is stored before the checks, so a refusal leaves out changed; use it only after an Ok
  // status.
  out->file = DiscFile::Open(calls, path.c_str());
  if (!out->file.IsOpen()) {
    return Status::FromErrno(errno, ("cannot open data file " + name).c_str());
  }
  if (!out->file.RegularFileSize(&out->size)) {
    return Status::Fail(StatusCode::kBadInput, 0, "data file %s is not a regular file",
                        name.c_str());
  }
  return Status();
}

}  // namespace Kelvo
