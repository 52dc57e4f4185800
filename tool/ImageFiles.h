// Disc images written as host files through the library: a plain image, or a .cue sheet with a
// .bin of raw sectors. Each file goes under a temporary name beside its target and is moved into
// place only when whole, so a failed write leaves nothing; nothing that exists is replaced.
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
