// Drive letters for tests: the bit a letter has in the drive mask, and finding a free one.
#pragma once

#include <cstdint>

#include "platform/OS.h"

namespace KelvoTest {

inline uint32_t Bit(char letter) { return 1u << (letter - 'A'); }

// The first letter from `from` to `to` whose slot is empty now; '\0' when none is.
inline char FreeLetter(char from = 'D', char to = 'Z') {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = from; letter >= 'A' && letter <= to; ++letter) {
    if ((used & Bit(letter)) == 0) return letter;
  }
  return '\0';
}

}  // namespace KelvoTest
