// The kind filter and the pattern list of a cursor.
#include <cstring>

#include "kelvo/FileRef.h"
#include "platform/Text.h"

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
                               EqualNoCase(dot, extension, patternExt);
    if (!anyExtension && !sameExtension) return false;
    stemLength = dotAt;
  }
  if (stemLength == 0 || element[0] == '*') return true;
  return std::strlen(name) >= stemLength && EqualNoCase(name, element, stemLength);
}

// Whether ElementMatches answers true for every name, folder or file: a leading "*" without a
// ".", or a ".*" extension behind an empty or "*"-led stem.
bool ElementMatchesEveryName(const char* element, size_t length) {
  if (length == 0 || length > kMaxElement) return false;
  const char* dot = static_cast<const char*>(std::memchr(element, '.', length));
  if (dot == nullptr) return element[0] == '*';
  const size_t dotAt = static_cast<size_t>(dot - element);
  return dotAt + 1 < length && dot[1] == '*' && (dotAt == 0 || element[0] == '*');
}

// The length of the element at `element`: up to its ";" or the list's end.
size_t ElementLength(const char* element) {
  size_t length = 0;
  while (element[length] != '\0' && element[length] != ';') ++length;
  return length;
}

// "", "./" and "../": names no listing reports or descends into.
bool IsSelfOrParent(const char* name) {
  if (name[0] == '\0') return true;
  if (name[0] != '.') return false;
  if (name[1] == '/') return name[2] == '\0';
  return name[1] == '.' && name[2] == '/' && name[3] == '\0';
}

// Whether some element of `patterns` accepts the name. Kept out of line, so the common answers
// of Matches take no more than a few tests.
__attribute__((noinline)) bool ListAccepts(const char* patterns, const char* name, bool folder) {
  const char* extension = folder ? nullptr : std::strrchr(name, '.');
  for (const char* element = patterns;; ++element) {
    const size_t length = ElementLength(element);
    // An element too long for its buffer matches nothing rather than a shortened form of it.
    if (length <= kMaxElement && ElementMatches(element, length, name, extension)) return true;
    element += length;
    if (*element == '\0') return false;
  }
}

}  // namespace

bool FileRef::MatchesEveryName(const char* patterns) {
  if (patterns == nullptr) return false;
  for (const char* element = patterns;; ++element) {
    const size_t length = ElementLength(element);
    if (ElementMatchesEveryName(element, length)) return true;
    element += length;
    if (*element == '\0') return false;
  }
}

bool FileRef::Matches(FStat* record) {
  const char* name = record->name;
  record->name[sizeof record->name - 1] = '\0';
  if (IsSelfOrParent(name)) {
    // A cleared attribute keeps the enumeration from descending into these entries.
    record->attrib = 0;
    return false;
  }
  const bool folder = record->IsDir();
  if (folder && !FindDirs()) return false;
  if (!folder && !FindFiles()) return false;
  if (m_patterns == nullptr) return false;
  return m_matchesEveryName || ListAccepts(m_patterns, name, folder);
}

}  // namespace Kelvo
