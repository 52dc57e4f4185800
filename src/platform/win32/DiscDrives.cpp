// The virtual image drives and the view of every CD-ROM drive the CD access module reads.
#include "platform/win32/DiscDrives.h"

#include <cstring>
#include <new>

#include "platform/HostServices.h"
#include "platform/Status.h"
#include "platform/Text.h"
#include "platform/win32/Win32.h"

namespace Kelvo {
namespace Platform {

DiscDrives& DiscDrives::Instance() {
  static DiscDrives drives;
  return drives;
}

uint32_t DiscDrives::VirtualMask() const {
  uint32_t mask = 0;
  for (int n = 0; n < kDriveCount; ++n) {
    if (m_virtual[n].present) mask |= 1u << n;
  }
  return mask;
}

void DiscDrives::AddVirtual(int drive) noexcept {
  m_virtual[drive].present = true;
  m_virtual[drive].image.clear();
  ++m_generation[drive];
}

void DiscDrives::RemoveVirtual(int drive) noexcept {
  m_virtual[drive].present = false;
  m_virtual[drive].image.clear();
  ++m_generation[drive];
}

void DiscDrives::SetImage(int drive, std::string&& image) noexcept {
  m_virtual[drive].image = std::move(image);
  ++m_generation[drive];
}

void DiscDrives::MediaChanged(int drive) noexcept { ++m_generation[drive]; }

bool DiscDrives::Describe(int drive, DiscSlot* out) const {
  if (drive < 0 || drive >= kDriveCount || out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  out->generation = m_generation[drive];
  const Virtual& slot = m_virtual[drive];
  if (slot.present) {
    out->isCDDrive = true;
    out->hasDisc = !slot.image.empty();
    // Images longer than the record are refused when they are inserted.
    if (out->hasDisc && slot.image.size() < sizeof out->source) {
      std::memcpy(out->source, slot.image.data(), slot.image.size());
    }
    return true;
  }
  const std::array<char, 4> root = RootOf(drive);
  if (::GetDriveTypeA(root.data()) != DRIVE_CDROM) return true;
  // A system drive is read as a device; without a disc its reads fail.
  out->isCDDrive = true;
  out->isDevice = true;
  out->hasDisc = true;
  const char device[] = {'\\', '\\', '.', '\\', char('A' + drive), ':', '\0'};
  std::memcpy(out->source, device, sizeof device);
  return true;
}

unsigned DiscDrives::Generation(int drive) const {
  if (drive < 0 || drive >= kDriveCount) return 0;
  return m_generation[drive];
}

}  // namespace Platform

const DiscSlots* HostService::DriveTableDiscSlots() { return &Platform::DiscDrives::Instance(); }

}  // namespace Kelvo
