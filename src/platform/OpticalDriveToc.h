// The table of contents of an optical drive's disc, from the Linux CD-ROM interface.
#pragma once

#include "platform/DiscFile.h"
#include "platform/DiscSectors.h"

namespace Kelvo {

// Reads the track range (CDROMREADTOCHDR), each track and the lead-out (CDROMREADTOCENTRY,
// LBA form) into `out`, through the drive's system-call table. False when the drive holds no
// disc or answers something impossible.
bool ReadOpticalDriveToc(const DiscFile& drive, Toc* out);

}  // namespace Kelvo
