// Bounds of the working texts that parsing uses. A text that does not fit gives the empty path:
// it is never truncated and never written past its buffer.
#pragma once

#include <cstddef>

namespace Kelvo {

// Characters of Set's working text (after macro expansion and after conversion), NUL excluded.
constexpr size_t kSetTextMax = 511;
// Characters of the working text of SetWin32Path and of each conversion, NUL excluded.
constexpr size_t kConversionTextMax = 1023;

}  // namespace Kelvo
