// Scattered reads of sector payloads.
#include "disc/PayloadGather.h"

#include <algorithm>

namespace Kelvo {

// The sectors lie back to back in the file, so the payloads of a run are one stretch of file
// bytes in which each 2048-byte payload is followed by the bytes between it and the next one
// (the sector's EDC/ECC, the next sector's sync and header, say). One preadv reads the stretch
// straight into `out`, one vector per sector: a vector takes its payload and the bytes after
// it, which land where the next payload goes and are overwritten by it, since preadv fills its
// vectors in order. Where the next payload is too short to cover them, they go to the discard
// buffer instead.
bool PayloadGather::Read(const DiscFile& file, uint64_t sectorAt, uint32_t stride,
                         uint32_t dataOffset, size_t within, size_t size, uint8_t* out) {
  const size_t between = stride - kUserSectorSize;
  uint64_t at = sectorAt + dataOffset + within;
  size_t payload = kUserSectorSize - within;  // the first payload starts inside its sector
  while (size > 0) {
    int count = 0;
    uint64_t stretch = at;
    // Room for a payload and, after it, the discard buffer.
    while (size > 0 && count + 1 < kMaxVectors) {
      const size_t take = std::min(size, payload);
      m_vectors[count++] = iovec{out, take};
      out += take;
      size -= take;
      stretch += take + between;
      payload = kUserSectorSize;
      // The call ends with a payload: the next one starts at the next payload.
      if (size == 0 || count + 2 >= kMaxVectors) break;
      if (size >= between) {
        m_vectors[count - 1].iov_len += between;
      } else {
        m_vectors[count++] = iovec{m_discard.data(), between};
      }
    }
    if (!file.ReadScatteredAt(at, m_vectors.data(), count)) return false;
    at = stretch;
  }
  return true;
}

}  // namespace Kelvo
