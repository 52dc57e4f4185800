// Host-syntax texts for the file operations: renderings of path values, and texts joined from
// pieces in a buffer of the host services' size, refused whole when they do not fit.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/OS.h"

namespace Kelvo {

using Rendering = std::unique_ptr<char, decltype(&std::free)>;

inline Rendering TakeRendering(char* text) { return Rendering(text, &std::free); }

// At most 1023 characters; a text that would be longer is refused, never cut into another
// path.
class HostText {
 public:
  // `head` followed by `tail`; false (and an empty text) when either is null or the two do
  // not fit.
  bool Assign(const char* head, const char* tail = "") {
    m_text[0] = '\0';
    if (head == nullptr || tail == nullptr) return false;
    const size_t headLength = strnlen(head, OS::kMaxHostPath);
    const size_t tailLength = strnlen(tail, OS::kMaxHostPath);
    if (headLength + tailLength >= OS::kMaxHostPath) return false;
    std::memcpy(m_text, head, headLength);
    std::memcpy(m_text + headLength, tail, tailLength);
    m_text[headLength + tailLength] = '\0';
    return true;
  }
  // Drops a final "\\", so that a folder's text names the entry itself (a link in its place).
  void DropTrailingSeparator() {
    const size_t length = std::strlen(m_text);
    if (length > 1 && m_text[length - 1] == '\\') m_text[length - 1] = '\0';
  }
  const char* Get() const { return m_text; }

 private:
  char m_text[OS::kMaxHostPath] = {};
};

}  // namespace Kelvo
