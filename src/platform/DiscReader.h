// What the host layer asks of the disc in one of its CD-ROM drives. The image formats that
// answer lie in the disc layer above, which hands its reader down as the library loads
// (disc/HostDiscReader.cpp): the host layer stays the seam to the operating system alone.
#pragma once

#include <string>

#include "platform/Status.h"

namespace Kelvo {

namespace Sys {
struct Table;
}  // namespace Sys

namespace Platform {

struct DiscReader {
  // Whether the image at `path` opens as a disc of at least one whole sector, and why not.
  Status (*checkImage)(const Sys::Table& calls, const char* path);
  // The ISO 9660 volume identifier of the disc at `source` (an optical drive's device when
  // `isDevice`, else an image); false when it cannot be read or the disc has none.
  bool (*readLabel)(const Sys::Table& calls, const char* source, bool isDevice, std::string* label);
};

// The reader the drives use from now on; it must outlive the library.
void UseDiscReader(const DiscReader& reader);
// The reader in use. Until one is handed down no disc opens: nothing knows its format.
const DiscReader& Discs();

}  // namespace Platform
}  // namespace Kelvo
