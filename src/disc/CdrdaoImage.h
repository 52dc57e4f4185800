// cdrdao images: a text table of contents (.toc) whose tracks take their sectors from the data
// files it names (a .bin beside it, usually), from silence or from zeros.
#pragma once

#include "disc/ImageFormats.h"

namespace Kelvo {

bool ProbeCdrdao(const ImageProbe& probe);
std::unique_ptr<SectorSource> OpenCdrdao(const Sys::Table& calls, const char* path, Status* why);

}  // namespace Kelvo
