// One host file copied into a folder under a given name, by the overwrite rules of FSCopyInfo.
#pragma once

#include <cstdint>

#include "platform/OS.h"

namespace Kelvo {

// Copies the host file `source` to `folder` (a host folder text ending with "\") followed by
// `name`. Without kCopyReplace or kCopyReplaceReadOnly in `flags` an existing destination makes
// it fail; kCopyReplace replaces a writable one, kCopyReplaceReadOnly a read-only one too. A
// failed copy leaves the destination as it was, its read-only bit included. False also when
// the destination text would be longer than 1023 characters. `progress`, when given, is told
// of the bytes written as the copy goes.
bool CopyHostFile(const char* source, const char* folder, const char* name, uint32_t flags,
                  const OS::CopyProgress* progress = nullptr);

}  // namespace Kelvo
