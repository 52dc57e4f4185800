// Read-ahead advice for one sampler file as it opens: the disc ranges its blocks occupy, so
// that a cold medium is read ahead in disc order rather than along the chain.
#pragma once

#include "sampler/DruxBlockMap.h"
#include "sampler/DruxBlockSet.h"

namespace Kelvo {

// Tells the CD access module which ranges the blocks of `map` occupy, in disc order, neighbours
// merged, leaving out runs long enough for the kernel's own read-ahead. With `advised` (the
// blocks a read-ahead plan has advised in the file's partition), only the blocks not in it
// are advised, and it takes them in.
void AdviseBlocks(const DruxFilePlace& place, const DruxBlockMap& map, DruxBlockSet* advised);

}  // namespace Kelvo
