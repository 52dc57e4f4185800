// ISO images whose sectors are not 2048 bytes: raw 2352-byte sectors (mode 1, or mode 2 form
// 1), found by the sync pattern that starts each one, or 2336-byte mode 2 form 1 sectors,
// found by the repeated subheader that starts each one. One data track.
#pragma once

#include "disc/ImageFormats.h"

namespace Kelvo {

bool ProbeRawSectors(const ImageProbe& probe);
std::unique_ptr<SectorSource> OpenRawSectors(const Sys::Table& calls, const char* path,
                                             Status* why);

}  // namespace Kelvo
