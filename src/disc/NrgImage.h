// Nero images (.nrg): the sectors first, then a chain of chunks that describes the tracks,
// found through a footer at the file's very end ("NERO" and a 32-bit offset, or "NER5" and a
// 64-bit one). All numbers are big-endian.
#pragma once

#include "disc/ImageFormats.h"

namespace Kelvo {

// Takes a file named .nrg or ending in either footer.
bool ProbeNrg(const ImageProbe& probe);
std::unique_ptr<SectorSource> OpenNrg(const Sys::Table& calls, const char* path, Status* why);

}  // namespace Kelvo
