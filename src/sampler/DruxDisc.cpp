// Range checks between the sampler code and the CD access module's 32-bit interface.
#include "sampler/DruxDisc.h"

#include <cstring>

#include "kelvo/FSDrux.h"
#include "sampler/CDInterfaceLoader.h"

namespace Kelvo {

bool DruxDisc::Available() { return CDIL.m_cd != nullptr; }

bool DruxDisc::ReadSector(int64_t sector, void* out) const {
  if (CDIL.m_cd == nullptr || out == nullptr || sector < 0) return false;
  if (sector > kInterfaceLimit / kDruxSectorSize) return false;
  if (!FitsInterface(sector * kDruxSectorSize, kDruxSectorSize)) return false;
  return CDIL.m_cd->ReadCDSector(m_drive, static_cast<long>(sector), out, 1) != 0;
}

void DruxDisc::WillRead(CDRange* ranges, int count) const {
  if (CDIL.m_cd == nullptr || ranges == nullptr) return;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (ranges[i].size > 0 && FitsInterface(ranges[i].offset, ranges[i].size)) {
      ranges[kept++] = ranges[i];
    }
  }
  if (kept > 0) CDIL.m_cd->WillReadCD(m_drive, ranges, kept);
}

bool DruxDisc::ReadToc(uint8_t* out) const {
  if (CDIL.m_cd == nullptr || out == nullptr) return false;
  std::memset(out, 0, kTocResponseBytes);
  return CDIL.m_cd->ReadTOC(m_drive, out) != 0;
}

}  // namespace Kelvo
