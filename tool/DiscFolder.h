// A host folder laid out as PARTITION/VOLUME/NAME.S or NAME.P, checked against what a sampler
// disc can hold and read into a description for the disc builder. Every entry that cannot go
// onto the disc is named; the first content that does not fit is named too.
#pragma once

#include <kelvo/FString.h>

#include <cstdint>
#include <string>

#include "Session.h"
#include "discbuilder/DiscBuilder.h"

namespace KelvoTool {

struct DiscFolderCounts {
  int partitions = 0;
  int volumes = 0;
  int files = 0;
  int64_t bytes = 0;
};

// Why `name` cannot be a name on the disc, or "" when it can: 1 to 12 characters of the
// disc's alphabet (0-9, A-Z, space, # + - .), not ending with a space, which the disc drops.
std::string DiscNameProblem(const std::string& name);

// Reads `folder` (typed as `text`) into `disc`; false after error lines.
bool ReadDiscFolder(Session& session, const std::string& text, const Kelvo::FString& folder,
                    KelvoDisc::Disc* disc, DiscFolderCounts* counts);

}  // namespace KelvoTool
