// For tests only, as no production code may ask it: what the host layer's find-first/next
// keeps, the snapshots FindFirst64 took and FindClose has not yet released, so that a test can
// see that every cursor closes its listing.
#pragma once

#include <cstddef>

namespace Kelvo {
namespace Platform {

// How many listings are open now.
size_t OpenListingCount();

}  // namespace Platform
}  // namespace Kelvo
