// Text rules every layer shares: ASCII case (never the locale's, which can fold letters such as
// the Turkish dotless i), malloc'd copies, and the trailing backslash of a host folder text.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Kelvo {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr bool IsAsciiLetter(char c) { return AsciiUpper(c) >= 'A' && AsciiUpper(c) <= 'Z'; }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Compares at most `length` characters of two texts without regard to ASCII case, as lower
// case (so "_" sorts before the letters), stopping at a NUL: below, at or above 0.
inline int CompareNoCase(const char* a, const char* b, size_t length = size_t(-1)) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char la = static_cast<unsigned char>(AsciiLower(a[i]));
    const unsigned char lb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (la != lb) return la < lb ? -1 : 1;
    if (la == '\0') return 0;
  }
  return 0;
}

inline bool EqualNoCase(const char* a, const char* b, size_t length = size_t(-1)) {
  return CompareNoCase(a, b, length) == 0;
}

// A copy of the first `length` characters of `text`, NUL-terminated, from malloc (the caller
// frees it); null when memory runs out.
inline char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// A copy of `text`; null for a null text or when memory runs out.
inline char* CopyText(const char* text) {
  return text == nullptr ? nullptr : CopyText(text, std::strlen(text));
}

// Frees `*text` and empties it.
inline void ReleaseText(char** text) {
  std::free(*text);
  *text = nullptr;
}

// Copies a host-syntax text into `out` (`size` bytes with the NUL) as the host's status and
// directory services want a folder: the "\" that ends it is dropped unless it is the text's
// first, so C:\Samples\ becomes C:\Samples while C:\ and \ stay as they are. False, with `out`
// untouched, for a null text or one that does not fit: it is refused, never shortened.
inline bool CopyFolderTextForHost(const char* text, char* out, size_t size) {
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  if (length >= size) return false;
  std::memcpy(out, text, length + 1);
  if (length > 0 && out[length - 1] == '\\' && std::strchr(out, '\\') != out + length - 1) {
    out[length - 1] = '\0';
  }
  return true;
}

}  // namespace Kelvo
