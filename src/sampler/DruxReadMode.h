// For tests only: switches every sampler file reader to block-at-a-time reading, one module
// request per block touched and one 2-byte chain entry read per block crossed, so that the
// reader of whole runs can be compared with it call by call.
#pragma once

namespace Kelvo {

void SetDruxBlockAtATime(bool on);

}  // namespace Kelvo
