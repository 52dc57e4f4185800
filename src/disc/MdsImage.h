// Alcohol images: a binary descriptor (.mds, "MEDIA DESCRIPTOR") beside the sector file it
// names (.mdf). All numbers are little-endian.
#pragma once

#include "disc/ImageFormats.h"

namespace Kelvo {

bool ProbeMds(const ImageProbe& probe);
std::unique_ptr<SectorSource> OpenMds(const Sys::Table& calls, const char* path, Status* why);

}  // namespace Kelvo
