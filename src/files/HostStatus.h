// The host status of a path rendering, shared by FString::Stat and the single-time queries.
#pragma once

#include "platform/OS.h"

namespace Kelvo {

// Asks the host about `rendering`; a trailing "\" is dropped unless it is the text's first "\"
// (C:\Samples\ is asked as C:\Samples, the root C:\ as itself). False when the host gives no
// status or the rendering is longer than 1023 characters; `out` is then untouched.
bool QueryHostStatus(const char* rendering, OS::Stat64* out);

}  // namespace Kelvo
