// Where a sampler path points on its disc, checked against the disc's own tables, so that a
// listing of a place that is not there says so instead of showing nothing.
#pragma once

#include <kelvo/FString.h>
#include <kelvo/VInfo.h>

#include <cstdint>
#include <string>

#include "Session.h"

namespace KelvoTool {

// Listings never show the last volume table entry, so the tool looks at the others only.
constexpr int kListedVolumeSlots = 99;

struct SamplerPlace {
  enum Level { kDisc, kPartition, kVolume, kFile };

  Kelvo::VInfo* disc = nullptr;  // the drive's record, a sampler disc
  Level level = kDisc;
  int partition = -1;   // 0 for A
  int volumeSlot = -1;  // the volume's index in its partition's table
};

// Locates the sampler path `path`; false, after an error line naming `text`, when its drive
// holds no sampler disc or the partition, volume or file is not on it.
bool LocateSamplerPlace(Session& session, const std::string& text, const Kelvo::FString& path,
                        SamplerPlace* place);
// The partition number (0 for A) that a partition folder's name gives, its letter in either
// case, as the library reads it; -1 for a name that is not one letter.
int PartitionNumber(const std::string& folder);
// The drive record of a sampler path's drive letter, or null.
Kelvo::VInfo* SamplerDisc(const Kelvo::FString& path);

// The size of the sampler file `path` names, as reading it sees it; -1 when it cannot be
// opened.
int64_t SamplerFileSize(const Kelvo::FString& path);

// A decoded 12-byte name field as text (it need not end with NUL).
std::string DiscName(const char* field);

}  // namespace KelvoTool
