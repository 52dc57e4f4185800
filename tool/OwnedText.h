// The texts the library's renderings hand out come from malloc; these take them over.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

namespace KelvoTool {

struct FreeText {
  void operator()(char* text) const { std::free(text); }
};
using OwnedText = std::unique_ptr<char, FreeText>;

// The rendering as a string ("" for null), released at once.
inline std::string TakeText(char* text) {
  OwnedText owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace KelvoTool
