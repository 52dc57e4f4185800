// The image a disc copy writes in place, sector by sector: a plain image of 2048-byte sectors,
// or for a .cue name a cue sheet and a .bin of raw sectors beside it. The files get the disc's
// full size at once; sectors not yet copied hold zeros.
#pragma once

#include <kelvo/FString.h>
#include <kelvo/File.h>

#include <cstdint>
#include <string>

#include "Session.h"

namespace KelvoTool {

class ImageTarget {
 public:
  ImageTarget() = default;
  ~ImageTarget();
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  // Opens the image `image` (typed as `text`) of a disc of `sectors` sectors. With `resume`
  // the files a run before made are opened and must be there; otherwise they are made, and
  // none of them may exist. False after an error line.
  bool Open(Session& session, const std::string& text, const Kelvo::FString& image,
            uint32_t sectors, bool resume);
  // Writes `count` sectors of user data from `data` at sector `first`.
  bool Write(uint32_t first, uint32_t count, const uint8_t* data);
  // Reads sector `sector` back (a sector an earlier run copied).
  bool Read(uint32_t sector, uint8_t* out);
  // Hands what is buffered to the system, so that a map saved next promises nothing unwritten.
  bool Flush();
  // Closes the files; false when the last bytes could not be written.
  bool Close();

 private:
  static constexpr uint64_t kUnknown = ~uint64_t(0);

  // Moves to `byte` unless the stream stands there already.
  bool Seek(uint64_t byte);
  // Whether a transfer moved all `wanted` bytes; the position follows it.
  bool Moved(long done, long wanted);

  Kelvo::File* m_file = nullptr;
  bool m_raw = false;  // raw 2352-byte sectors of a .bin
  uint32_t m_sectors = 0;
  uint64_t m_position = kUnknown;  // of the stream
};

}  // namespace KelvoTool
