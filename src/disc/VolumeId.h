// The ISO 9660 volume identifier of a data disc, the label its drive answers.
#pragma once

#include <string>

#include "disc/SectorSource.h"

namespace Kelvo {

// The identifier of the primary volume descriptor at sector 16, without its padding; false
// when the sector cannot be read or holds no such descriptor.
bool ReadVolumeId(SectorSource& disc, std::string* label);

}  // namespace Kelvo
