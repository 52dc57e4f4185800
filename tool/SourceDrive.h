// The CD-ROM drive that holds a disc named on the command line: a drive letter, a block device
// put into a drive of its own, or an image put into one.
#pragma once

#include <string>

#include "Session.h"

namespace KelvoTool {

// The drive letter for SOURCE (D:, /dev/sr0, or a disc image), with whether it is an image in
// `isImage` when given; '\0' after an error line.
char SourceDrive(Session& session, const std::string& text, bool* isImage = nullptr);

}  // namespace KelvoTool
