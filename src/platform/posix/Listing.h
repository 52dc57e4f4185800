// What the host layer's find-first/next keeps: the snapshots FindFirst64 took and FindClose
// has not yet released. Tests ask it to see that every cursor closes its listing.
#pragma once

#include <cstddef>

namespace Kelvo {
namespace Platform {

// How many listings are open now.
size_t OpenListingCount();

}  // namespace Platform
}  // namespace Kelvo
