// What the benchmarks that read through the library's drives share: a free drive letter, and
// emptying a CD-ROM drive's sector cache so that the next run reads from the medium.
#pragma once

#include <cstdint>

#include "platform/OS.h"
#include "sampler/CDInterfaceLoader.h"

namespace KelvoBench {

// A free drive letter from `from` down to K, or 0.
inline char FreeLetter(char from = 'Z') {
  const uint32_t used = Kelvo::OS::GetLogicalDrives();
  for (char letter = from; letter >= 'K'; --letter) {
    if ((used & (1u << (letter - 'A'))) == 0) return letter;
  }
  return '\0';
}

// Empties the sector cache of CD-ROM drive `letter`; false when there is no such drive.
inline bool ClearDriveCache(char letter) {
  Kelvo::CDDrive* drive =
      Kelvo::CDIL.m_cd != nullptr ? Kelvo::CDIL.m_cd->GetDriveByIntIndex(letter - 'A') : nullptr;
  if (drive == nullptr) return false;
  drive->ClearCache();
  return true;
}

}  // namespace KelvoBench
