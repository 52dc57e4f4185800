// Disc images written as host files through the library, in the kind the image's extension
// names: each file of the image (the .bin of a cue sheet, the .mdf of a descriptor...) is written
// without a name and given its name only once every one of them is whole, so a failed or
// interrupted write leaves nothing, and a replaced image stays whole until then.
#pragma once

#include <kelvo/FString.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Session.h"

namespace KelvoTool {

// The extensions images are written in, for help texts: ".img, .iso, ...".
std::string WrittenImageExtensions();
// Whether an image of `image`'s extension can be written.
bool WritesImageKind(const Kelvo::FString& image);

// Writes `bytes` (whole 2048-byte sectors) as the image `image`, typed as `text`, with its
// companion files. Without `replace` an existing file of the image is refused; with it, it is
// replaced. Stops on Ctrl-C. False after an error line.
bool WriteImageFiles(Session& session, const std::string& text, const Kelvo::FString& image,
                     const std::vector<uint8_t>& bytes, bool replace);

}  // namespace KelvoTool
