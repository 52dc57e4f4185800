// The volume record of one drive letter: number, short and long names, media type and state.
#pragma once

#include <cstdint>

#include "kelvo/DriveType.h"
#include "kelvo/Export.h"

namespace Kelvo {

struct FSDruxPart;
struct FSDruxEntry;
class FSystem;

// Records belong to the registry (FSystem), which makes and destroys them; callers get const
// or borrowed pointers that stay valid until the registry drops the drive. Copies own their
// own name texts. Not shared between threads.
class KELVO_API VInfo {
 public:
  VInfo(const VInfo& other);
  VInfo& operator=(const VInfo& other);

  bool OK() const { return !m_failed; }
  bool IsDrux() const { return m_isDrux; }
  bool IsCD() const { return m_mediaType == DRIVE_CDROM; }
  bool IsPresent() const { return m_present; }
  int DriveNumber() const { return m_drive; }
  // Texts owned by the record; either may be null.
  const char* ShortName() const { return m_shortName; }
  const char* LongName() const { return m_longName; }
  DriveType MediaType() const { return m_mediaType; }
  // Bytes free to the caller on the drive; -1 when unknown.
  int64_t GetFreeHDSpace() const;

  virtual int GetNumDruxPartitions() { return 0; }
  // True when the run of partition headers ended on a header that could not be read (a
  // truncated image, a failed read) rather than on the end mark: partitions after those
  // GetNumDruxPartitions counts may be missing.
  virtual bool DruxPartitionsCutShort() const { return false; }
  virtual FSDruxPart* GetPartition(int) { return nullptr; }
  virtual int GetVolEntries(int, char*, FSDruxEntry*, int) { return 0; }
  virtual void EjectCD() {}

 protected:
  friend class FSystem;

  VInfo(int drive, DriveAccess access);
  virtual ~VInfo();

  // Refills the record from drive `drive` (-1: its own).
  void GetInfos(int drive);
  static VInfo* Create(int drive);

  int32_t m_drive;
  char* m_shortName;
  char* m_longName;
  DriveType m_mediaType;
  uint32_t m_present : 1;
  uint32_t m_failed : 1;
  uint32_t m_isDrux : 1;
};

}  // namespace Kelvo
