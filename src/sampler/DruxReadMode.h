// For tests only: switches every sampler file reader to block-at-a-time reading, one module
// request per block touched and one 2-byte chain entry read per block crossed, so that the
// reader of whole runs can be compared with it call by call; and the block a reader stands in.
#pragma once

#include <cstdint>

#include "kelvo/DruxFile.h"

namespace Kelvo {

void SetDruxBlockAtATime(bool on);
// m_curBlock: the block that holds the byte at the position, or 0 while not looked up.
uint16_t DruxCurrentBlock(const DruxFile& file);

}  // namespace Kelvo
