// Reads the user data of sectors that carry more than their 2048 payload bytes (raw 2352-byte
// sectors, 2336-byte mode 2 sectors, sectors with subchannel data) straight into the caller's
// buffer, with one preadv per run of up to about a thousand sectors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "disc/SectorSource.h"
#include "platform/DiscFile.h"
#include "platform/IoVector.h"

namespace Kelvo {

class PayloadGather {
 public:
  // The largest sector a file stores: raw, with 96 bytes of subchannel data.
  static constexpr uint32_t kMaxStride = 2352 + 96;

  // Reads `size` user-data bytes from byte `within` of the payload of the sector at file byte
  // `sectorAt` on, across the sectors after it. Sectors are `stride` bytes apart (2048 <
  // stride <= kMaxStride) with the payload at `dataOffset`. False on a failed read. Throws
  // nothing.
  bool Read(const DiscFile& file, uint64_t sectorAt, uint32_t stride, uint32_t dataOffset,
            size_t within, size_t size, uint8_t* out) noexcept;

 private:
  // Vectors of one preadv: at most the kernel's IOV_MAX (1024), of which one may be needed for
  // the discard buffer.
  static constexpr int kMaxVectors = 1024;
  static constexpr int kMaxPayloads = kMaxVectors - 1;

  std::array<iovec, kMaxVectors> m_vectors;
  std::array<uint8_t, kMaxStride - kUserSectorSize> m_discard;  // never read
};

}  // namespace Kelvo
