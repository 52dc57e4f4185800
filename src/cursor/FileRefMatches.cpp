// The kind filter and the pattern list of a cursor.
#include <cstring>

#include "kelvo/FileRef.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr size_t kMaxElement = 99;

// One element of a pattern list: its text up to its ";" or the list's end, and its first ".".
struct Element {
  const char* text;
  size_t length;
  const char* dot;  // null when the element has none
};

Element ElementAt(const char* text) {
  Element element{text, 0, nullptr};
  for (; text[element.length] != '\0' && text[element.length] != ';'; ++element.length) {
    if (text[element.length] == '.' && element.dot == nullptr) element.dot = text + element.length;
  }
  return element;
}

// One pattern element against an entry name. Only a file has an extension: the text from the
// name's last ".".
bool ElementMatches(const Element& element, const char* name, bool folder) {
  size_t stemLength = element.length;
  if (element.dot == nullptr) {
    if (element.length > 0 && element.text[0] == '*') return true;
    if (!folder && std::strrchr(name, '.') != nullptr) return false;
  } else {
    const char* extension = folder ? nullptr : std::strrchr(name, '.');
    const size_t dotAt = static_cast<size_t>(element.dot - element.text);
    const size_t patternExt = element.length - dotAt;
    const bool anyExtension = dotAt + 1 < element.length && element.dot[1] == '*';
    const bool sameExtension = extension != nullptr && std::strlen(extension) == patternExt &&
                               EqualNoCase(element.dot, extension, patternExt);
    if (!anyExtension && !sameExtension) return false;
    stemLength = dotAt;
  }
  if (stemLength == 0 || element.text[0] == '*') return true;
  return std::strlen(name) >= stemLength && EqualNoCase(name, element.text, stemLength);
}

// "", "./" and "../": names no listing reports or descends into.
bool IsSelfOrParent(const char* name) {
  if (name[0] == '\0') return true;
  if (name[0] != '.') return false;
  if (name[1] == '/') return name[2] == '\0';
  return name[1] == '.' && name[2] == '/' && name[3] == '\0';
}

// Whether some element of `patterns` accepts the name.
bool ListAccepts(const char* patterns, const char* name, bool folder) {
  for (const char* at = patterns;; ++at) {
    const Element element = ElementAt(at);
    // An element too long for its buffer matches nothing rather than a shortened form of it.
    if (element.length <= kMaxElement && ElementMatches(element, name, folder)) return true;
    at += element.length;
    if (*at == '\0') return false;
  }
}

}  // namespace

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
  // The list of whole-tree walks, "*", takes every name: answered before the list is read.
  if (m_patterns[0] == '*' && m_patterns[1] == '\0') return true;
  return ListAccepts(m_patterns, name, folder);
}

}  // namespace Kelvo
