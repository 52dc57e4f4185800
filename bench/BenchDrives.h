// What the benchmarks that read through the library's drives share: a free drive letter,
// emptying a CD-ROM drive's sector cache so that the next run reads from the medium, and a
// paste of a whole disc.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "kelvo/FString.h"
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

// One Copy of everything in the folder `root` (such as "/DRUX_Z/") and one Paste into the
// folder `out` in the library's names, which is the host folder `outFolder`; the bytes of the
// files that arrived there, or 0 when the copy or the paste failed.
inline uint64_t PasteAll(const std::string& root, const std::string& out,
                         const std::string& outFolder) {
  Kelvo::FString source(root.c_str());
  if (!source.Copy(7, "*", nullptr, 0) || !source.Paste(Kelvo::FString(out.c_str()), nullptr, 0)) {
    return 0;
  }
  namespace fs = std::filesystem;
  uint64_t bytes = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(outFolder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) bytes += it->file_size(error);
  }
  return error ? 0 : bytes;
}

}  // namespace KelvoBench
