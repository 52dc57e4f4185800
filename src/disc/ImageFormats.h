// The image formats a CD-ROM slot accepts, each with a probe of its own: a probe looks at the
// file's name, size, first and last bytes and stays quiet; the opener it picks is strict.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disc/SectorSource.h"
#include "platform/Status.h"

namespace Kelvo {

// What a probe sees of an image file.
struct ImageProbe {
  std::string extension;      // after the last '.', lower case; "" when none
  uint64_t size = 0;          // bytes
  std::vector<uint8_t> head;  // the first bytes, up to kProbeHeadBytes
  std::vector<uint8_t> tail;  // the last bytes, up to kProbeTailBytes
};

constexpr size_t kProbeHeadBytes = 3 * 2352;
constexpr size_t kProbeTailBytes = 12;

// Opens the image at `path` in the first format whose probe takes it, else as a plain image
// of 2048-byte sectors. Null, with `why`, when that format's opener refuses it.
std::unique_ptr<SectorSource> OpenImageFile(const Sys::Table& calls, const char* path, Status* why);

// The name of the format OpenImageFile picks for `path`: "cue", "ccd", "toc", "mds", "nrg",
// "raw sectors", or "plain" when no probe takes it.
const char* ImageFormatName(const Sys::Table& calls, const char* path);

}  // namespace Kelvo
