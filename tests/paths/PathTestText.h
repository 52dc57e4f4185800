// Helpers for the path tests: take ownership of rendered texts and describe optional texts.
#pragma once

#include <cstdlib>
#include <string>

#include "kelvo/FString.h"

namespace PathTest {

// Stands for a null text in expectations and failure messages.
constexpr const char* kNull = "<null>";

inline std::string Text(const char* text) { return text ? std::string(text) : kNull; }

// Answers a malloc'd rendering's text and frees it.
inline std::string Take(char* text) {
  std::string result = Text(text);
  std::free(text);
  return result;
}

inline std::string Path(const Kelvo::FString& path) { return Take(path.GetPath(true, true)); }
inline std::string HostPath(const Kelvo::FString& path) {
  return Take(path.GetPath_OS(true, true));
}

// The folder names joined with "|", so that empty names stay visible.
inline std::string Folders(const Kelvo::FString& path) {
  std::string joined;
  for (long i = 0; i < path.GetDirCount(); ++i) {
    if (i) joined += '|';
    joined += path.GetDirectory(static_cast<int>(i));
  }
  return joined;
}

}  // namespace PathTest
