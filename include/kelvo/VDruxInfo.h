// The volume record of a drive holding a sampler disc: the disc's partition headers, read once,
// and the listing of a volume's directory.
#pragma once

#include "kelvo/FSDrux.h"
#include "kelvo/VInfo.h"

namespace Kelvo {

class KELVO_API VDruxInfo : public VInfo {
 public:
  VDruxInfo(const VDruxInfo& other);
  VDruxInfo& operator=(const VDruxInfo& other);

  int GetNumDruxPartitions() override { return m_partCount; }
  bool DruxPartitionsCutShort() const override { return m_cutShort; }
  // Slot `index` (0..25) of the partition table, owned by the record; null outside.
  FSDruxPart* GetPartition(int index) override;
  // Writes up to `max` listed entries of the named volume into `entries`; answers how many,
  // 0 when there is nothing to list, -1 when the directory cannot be read.
  // A name that listings show more than once is NAME~N for its N-th holder (see
  // kDruxRepeatMark).
  int GetVolEntries(int partition, char* volumeName, FSDruxEntry* entries, int max) override;
  // The same for the volume in table entry `slot` (0..99), whatever its name.
  int GetVolEntriesAt(int partition, int slot, FSDruxEntry* entries, int max);
  void EjectCD() override {}

 protected:
  friend class FSystem;
  friend class VInfo;

  VDruxInfo(int drive, DriveAccess access);
  ~VDruxInfo() override = default;
  // Reads the run of partition headers from sector 0.
  void FirstInit();

 private:
  FSDruxPart m_parts[kDruxMaxPartitions];
  int32_t m_partCount;
  bool m_cutShort = false;
};

}  // namespace Kelvo
