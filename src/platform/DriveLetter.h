// Drive letters and drive numbers (0 = A .. 25 = Z), as every host layer reads them.
#pragma once

#include <array>

#include "kelvo/DriveType.h"
#include "platform/Text.h"

namespace Kelvo {
namespace Platform {

// The drive number of a letter in either case, or -1.
constexpr int DriveNumber(char letter) {
  return IsAsciiLetter(letter) ? AsciiUpper(letter) - 'A' : -1;
}

// "X:\" for drive number `drive`.
inline std::array<char, 4> RootOf(int drive) { return {char('A' + drive), ':', '\\', '\0'}; }

}  // namespace Platform
}  // namespace Kelvo
