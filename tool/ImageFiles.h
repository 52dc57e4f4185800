// Disc images written as host files through the library: a plain image of 2048-byte sectors,
// or for a .cue sheet a .bin of raw 2352-byte sectors beside it. Each file is written under a
// temporary name beside its target and moved into place only when whole, so a failed write
// leaves nothing behind; nothing that exists is ever replaced.
#pragma once

#include <kelvo/FString.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Session.h"

namespace KelvoTool {

// Writes `bytes` (whole 2048-byte sectors) as the image `image`, typed as `text`. False after
// an error line.
bool WriteImageFiles(Session& session, const std::string& text, const Kelvo::FString& image,
                     const std::vector<uint8_t>& bytes);

}  // namespace KelvoTool
