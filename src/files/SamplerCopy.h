// A file on a sampler disc copied to a host file.
#pragma once

#include "kelvo/FString.h"
#include "platform/OS.h"
#include "sampler/DruxReadAhead.h"

namespace Kelvo {

// Copies the sampler file `source` to the host file text `destination`, replacing a writable
// file there. The bytes go into a file beside the destination, which takes its place only when
// every byte of the source's size arrived and every write was whole; otherwise that file is
// removed, an old destination stays as it was, and the answer is false. `progress`, when
// given, is told of the bytes written after each write. The source opens under the read-ahead
// plan `ahead` of the paste that copies it (null: none).
bool CopySamplerFile(const FString& source, const char* destination,
                     const OS::CopyProgress* progress, DruxReadAhead* ahead);

}  // namespace Kelvo
