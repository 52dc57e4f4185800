// The host layer's reader of the discs in its CD-ROM drives, through the formats of this
// layer; handed down before any other object of the library is built, as the registry's
// first scan of the drives asks for their labels.
#include <memory>

#include "disc/SectorSource.h"
#include "disc/VolumeId.h"
#include "platform/DiscReader.h"

namespace Kelvo {
namespace {

Status CheckImage(const Sys::Table& calls, const char* path) {
  Status status;
  const std::unique_ptr<SectorSource> disc = SectorSource::Open(calls, path, false, &status);
  if (disc == nullptr) return status;
  // A file without one whole sector is no disc, whatever the reader makes of it.
  if (disc->SectorCount() == 0) {
    return Status::Fail(StatusCode::kCorrupt, 0, "the disc holds no whole sector");
  }
  return Status();
}

bool ReadLabel(const Sys::Table& calls, const char* source, bool isDevice, std::string* label) {
  const std::unique_ptr<SectorSource> disc = SectorSource::Open(calls, source, isDevice);
  return disc != nullptr && ReadVolumeId(*disc, label);
}

constexpr Platform::DiscReader kReader = {CheckImage, ReadLabel};

struct HandDown {
  HandDown() { Platform::UseDiscReader(kReader); }
};

__attribute__((init_priority(101))) const HandDown kHandDown;

}  // namespace
}  // namespace Kelvo
