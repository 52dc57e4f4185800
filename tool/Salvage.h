// Files of a damaged sampler disc written anyway: every byte that can be read in its place and
// zeros for the rest, with the byte ranges lost, for kelvo extract --salvage.
#pragma once

#include <kelvo/FString.h>

#include <memory>
#include <string>
#include <vector>

#include "DiscSurvey.h"
#include "Session.h"

namespace KelvoTool {

class Salvage {
 public:
  Salvage() = default;

  // Writes the sampler file `source` to the host file `destination` (replacing one there),
  // under a name of its own beside it until it is whole. False when the file is not on the
  // disc's layout or cannot be written; else `lost` holds the bytes that are zeros.
  bool Write(const Kelvo::FString& source, const Kelvo::FString& destination,
             std::vector<ByteRange>* lost);

 private:
  // The survey of the disc in drive `letter`, walked on first use.
  DiscSurvey* SurveyOf(char letter);

  char m_letter = '\0';
  std::unique_ptr<DiscSurvey> m_survey;
  bool m_walked = false;
};

}  // namespace KelvoTool
