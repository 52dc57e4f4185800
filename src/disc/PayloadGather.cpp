// Scattered reads of sector payloads.
#include "disc/PayloadGather.h"

#include <algorithm>

namespace Kelvo {

// The sectors lie back to back in the file, so the payloads of a run are one stretch of file
// bytes in which each 2048-byte payload is followed by the bytes between it and the next one
// (the sector's EDC/ECC, the next sector's sync and header, say). One preadv reads the stretch
// straight into `out`, one vector per sector: a vector takes its payload and the bytes after
// it, which land where the next payload goes and are overwritten by it, since preadv fills its
// vectors in order. Where the read's last payload is too short to cover them, they go to the
// discard buffer instead.
bool PayloadGather::Read(const DiscFile& file, uint64_t sectorAt, uint32_t stride,
                         uint32_t dataOffset, size_t within, size_t size, uint8_t* out) noexcept {
  const size_t between = stride - kUserSectorSize;
  uint64_t at = sectorAt + dataOffset + within;
  size_t payload = kUserSectorSize - within;  // the first payload starts inside its sector
  while (size > 0) {
    // The call's payloads: the first, up to kMaxPayloads - 1 whole ones after it, and the
    // last, which may be short.
    const size_t first = std::min(size, payload);
    const size_t after =
        std::min((size - first + kUserSectorSize - 1) / kUserSectorSize, size_t(kMaxPayloads - 1));
    const size_t bytes = std::min(size, first + after * kUserSectorSize);
    const size_t last = after == 0 ? first : bytes - first - (after - 1) * kUserSectorSize;
    iovec* vector = m_vectors.data();
    *vector++ = iovec{out, first + between};
    uint8_t* to = out + first;
    for (size_t i = 0; i < after; ++i, to += kUserSectorSize) {
      *vector++ = iovec{to, kUserSectorSize + between};
    }
    // The call ends with its last payload. Where that one is shorter than the bytes before it
    // (it then ends the read), they land in the discard buffer instead.
    vector[-1].iov_len = last;
    if (after > 0 && last < between) {
      vector[-2].iov_len -= between;
      *vector = vector[-1];
      vector[-1] = iovec{m_discard.data(), between};
      ++vector;
    }
    const size_t stretch = bytes + after * between;
    if (!file.ReadScatteredAt(at, m_vectors.data(), int(vector - m_vectors.data()), stretch)) {
      return false;
    }
    at += stretch + between;
    out += bytes;
    size -= bytes;
    payload = kUserSectorSize;
  }
  return true;
}

}  // namespace Kelvo
