// The kind filter and the pattern list of a cursor.
#include <strings.h>

#include <cstring>

#include "kelvo/FileRef.h"

namespace Kelvo {

namespace {

constexpr size_t kMaxElement = 99;

// One pattern element against an entry name. `extension` is the name's last "." for a file,
// null for a folder or a name without one.
bool ElementMatches(const char* element, size_t length, const char* name, const char* extension) {
  const char* dot = static_cast<const char*>(std::memchr(element, '.', length));
  size_t stemLength = length;
  if (dot == nullptr) {
    if (length > 0 && element[0] == '*') return true;
    if (extension != nullptr) return false;
  } else {
    const size_t dotAt = static_cast<size_t>(dot - element);
    const size_t patternExt = length - dotAt;
    const bool anyExtension = dotAt + 1 < length && dot[1] == '*';
    const bool sameExtension = extension != nullptr && std::strlen(extension) == patternExt &&
                               strncasecmp(dot, extension, patternExt) == 0;
    if (!anyExtension && !sameExtension) return false;
    stemLength = dotAt;
  }
  if (stemLength == 0 || element[0] == '*') return true;
  return std::strlen(name) >= stemLength && strncasecmp(name, element, stemLength) == 0;
}

}  // namespace

bool FileRef::Matches(FStat* record) {
  const char* name = record->name;
  record->name[sizeof record->name - 1] = '\0';
  if (name[0] == '\0' || std::strcmp(name, "./") == 0 || std::strcmp(name, "../") == 0) {
    // A cleared attribute keeps the enumeration from descending into these entries.
    record->attrib = 0;
    return false;
  }
  const bool folder = record->IsDir();
  if (folder && !FindDirs()) return false;
  if (!folder && !FindFiles()) return false;
  if (m_patterns == nullptr) return false;

  const char* extension = folder ? nullptr : std::strrchr(name, '.');
  const char* element = m_patterns;
  for (;;) {
    const char* end = std::strchr(element, ';');
    const size_t length =
        end != nullptr ? static_cast<size_t>(end - element) : std::strlen(element);
    // An element too long for its buffer matches nothing rather than a shortened form of it.
    if (length <= kMaxElement && ElementMatches(element, length, name, extension)) return true;
    if (end == nullptr) return false;
    element = end + 1;
  }
}

}  // namespace Kelvo
