// CloneCD images: a control file (.ccd, INI text holding the disc's full table of contents)
// beside an image of raw 2352-byte sectors from LBA 0 (.img of the same name). The subchannel
// file (.sub) is not read.
#pragma once

#include "disc/ImageFormats.h"

namespace Kelvo {

bool ProbeCloneCd(const ImageProbe& probe);
std::unique_ptr<SectorSource> OpenCloneCd(const Sys::Table& calls, const char* path, Status* why);

}  // namespace Kelvo
