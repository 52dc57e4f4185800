// The library's version, fixed when the library is built.
#include "kelvo/Version.h"

namespace Kelvo {

const char* Version() { return KELVO_VERSION; }

}  // namespace Kelvo
