// How the library's own opening makes a sampler file: at its place on the disc, with the map of
// its blocks.
#pragma once

#include <memory>

#include "kelvo/DruxFile.h"
#include "sampler/DruxBlockMap.h"
#include "sampler/DruxBlockStore.h"

namespace Kelvo {

struct DruxFileAccess {
  // A new open file at `place`, read by `map` (null: made by the first read that needs it);
  // null without the memory. With `store`, which must outlive the file, the blocks it holds
  // are read from it (a copy of the file reads the disc).
  static DruxFile* Make(const DruxFilePlace& place, std::unique_ptr<DruxBlockMap> map,
                        DruxBlockStore* store = nullptr);
};

}  // namespace Kelvo
