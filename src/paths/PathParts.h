// The parts of a path value as spans of text: what its one block is built from, by parsing and
// by every edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Kelvo {

// `length` characters at `text`, not NUL-terminated there; absent when `text` is null.
struct PathPart {
  const char* text;
  size_t length;
};

inline PathPart PartOf(const char* text) {
  return text != nullptr ? PathPart{text, std::strlen(text)} : PathPart{nullptr, 0};
}

// The texts a value is to hold, in path order: parts[0] the drive, parts[1 .. dirCount] the
// folder names (each present), then the file name and the extension. The spans may lie in the
// value's own block: it is released only once the new one is built.
struct PathParts {
  const PathPart* parts;
  int32_t dirCount;
};

}  // namespace Kelvo
