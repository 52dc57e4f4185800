// The version of the library.
#pragma once

#include "kelvo/Export.h"

namespace Kelvo {

// The version of the libkelvo in use, such as "0.1.0": the one the running program loaded,
// which may differ from the headers it was built with. Never null; the text is the library's.
KELVO_API const char* Version();

}  // namespace Kelvo
