// Malloc'd copies of texts, for the names and saved directories the volume code owns and
// releases with free.
#pragma once

#include <cstdlib>
#include <cstring>

namespace Kelvo {

// A new copy of `text` (null for a null text or when memory runs out); the caller frees it.
inline char* CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

// Frees `*text` and empties it.
inline void ReleaseText(char** text) {
  std::free(*text);
  *text = nullptr;
}

}  // namespace Kelvo
