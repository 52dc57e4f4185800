// Directory cursor over a sampler disc: partitions, volumes, or the samples and programs of one
// volume, also through the whole tree.
#pragma once

#include <cstdint>

#include "kelvo/FileRef.h"

namespace Kelvo {

class FString;
class WalkFailures;

class KELVO_API DruxFileRef : public FileRef {
 public:
  // Takes ownership of `folder`. Stepping a cursor made by this constructor alone, without
  // FString::FindFirst, is not defined.
  DruxFileRef(char* folder, int kind, const char* patterns);
  ~DruxFileRef() override;

  bool FindNext(FStat* record) override;

 private:
  friend FileRef* CreateDruxFileRef(const FString& path, FStat* record, bool ignorePartitions,
                                    int kind, const char* patterns, WalkFailures* failures);
  friend bool NextDruxEntry(DruxFileRef* cursor, FStat* record);
  friend struct DruxListingStart;

  int32_t m_drive;
  int32_t m_partIndex;
  int32_t m_partSector;
  int32_t m_volIndex;
  int32_t m_entryIndex;
  int32_t m_flatten;
  uint8_t* m_buffer;
  int32_t m_typeMask;
};

}  // namespace Kelvo
