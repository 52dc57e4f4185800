// Files of a damaged sampler disc written anyway: every byte that can be read in its place and
// zeros for the rest, with the byte ranges lost, for kelvo extract --salvage. With a rescue
// map, the sectors it does not call good count as lost too: an image holds zeros there that
// read back as if they were the disc's.
#pragma once

#include <kelvo/FString.h>

#include <memory>
#include <string>
#include <vector>

#include "DiscSurvey.h"
#include "RescueMap.h"

namespace KelvoTool {

class Salvage {
 public:
  // `map` (may be null) must outlive the object.
  explicit Salvage(const RescueMap* map = nullptr) : m_map(map) {}

  // The bytes of the sampler file `source` that the map says are lost (or its chain leaves
  // out), without reading any of its sectors; false when the file is not on the layout.
  bool MapLoss(const Kelvo::FString& source, std::vector<ByteRange>* lost);
  // Writes the sampler file `source` to the host file `destination` (replacing one there only
  // with `replace`); it takes that name only once whole. False when the file is not on the
  // disc's layout or cannot be written; else `lost` holds the bytes that are zeros.
  bool Write(const Kelvo::FString& source, const Kelvo::FString& destination, bool replace,
             std::vector<ByteRange>* lost);

 private:
  // The place of `source` on its disc's layout, walked on first use; null when not there.
  const SurveyedPlace* Find(const Kelvo::FString& source);

  const RescueMap* m_map;
  char m_letter = '\0';
  std::unique_ptr<DiscSurvey> m_survey;
  bool m_walked = false;
};

}  // namespace KelvoTool
