// FString::Open: a sampler file for a sampler path, a host stream for everything else.
#include <cstdlib>
#include <memory>
#include <new>

#include "kelvo/FString.h"
#include "kelvo/File.h"
#include "platform/OS.h"
#include "sampler/OpenDruxFile.h"

namespace Kelvo {

File* FString::Open(const char* mode) const {
  if (IsDruxPath()) return OpenDruxFile(*this);
  if (mode == nullptr) return nullptr;

  std::unique_ptr<char, decltype(&std::free)> rendering(GetWin32Path(true, true), &std::free);
  if (!rendering) return nullptr;
  FILE* stream = OS::FOpen(rendering.get(), mode);
  if (stream == nullptr) return nullptr;

  File* file = new (std::nothrow) OSFile(stream);
  if (file == nullptr) std::fclose(stream);
  return file;
}

}  // namespace Kelvo
