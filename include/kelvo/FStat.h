// Status and time values: FTime2 (64-bit seconds), GTime (local calendar fields) and FStat, the
// record that every status query, enumeration step and scan step fills.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"

namespace Kelvo {

// Seconds since 1970-01-01 00:00:00 UTC; -1 marks a failed time query.
struct KELVO_API FTime2 {
  FTime2(int64_t seconds = 0) : value(seconds) {}
  // Stores the argument widened with its sign and answers the argument itself.
  long operator=(long seconds);

  int64_t value;
};

// Local calendar time. All six fields 0 means "no time" (a failed conversion, or Reset).
struct KELVO_API GTime {
  GTime() {}
  GTime(FTime2 time);
  // Converts to local calendar fields; a time the host cannot convert gives all zeros.
  void Set(FTime2 time);
  void Reset();

  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint8_t day;
  uint16_t month;
  uint16_t year;
};

enum FI_time_sel { FI_creation = 0, FI_access = 1, FI_modification = 2 };

// Attribute bits, as the host run time numbers them.
enum : uint32_t {
  kAttribReadOnly = 0x01,
  kAttribHidden = 0x02,
  kAttribSystem = 0x04,
  kAttribFolder = 0x10,
  kAttribArchive = 0x20,
};

constexpr int kFStatNameSize = 1024;

// Laid out like the host run time's 64-bit find-data record, with a longer name.
// `name`: after an enumeration step the entry's name (folders end with "/"); after a scan step
// the path relative to the scanned folder; after a status query all zeros.
struct KELVO_API FStat {
  FStat() { Reset(); }
  void Reset();

  bool IsDir() const { return (attrib & kAttribFolder) != 0; }
  bool IsRDOnly() const { return (attrib & kAttribReadOnly) != 0; }
  // Converts the selected time; a selector other than 0, 1 or 2 leaves `out` unchanged.
  void GetTime(FI_time_sel which, GTime& out) const;
  void GetCreationTime(GTime& out) const { GetTime(FI_creation, out); }
  void GetAccessTime(GTime& out) const { GetTime(FI_access, out); }
  void GetModificationTime(GTime& out) const { GetTime(FI_modification, out); }

  uint32_t attrib;
  FTime2 time_create;
  FTime2 time_access;
  FTime2 time_write;
  int64_t size;
  char name[kFStatNameSize];
};

}  // namespace Kelvo
