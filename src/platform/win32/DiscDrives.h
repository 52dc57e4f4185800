// The CD-ROM drives the CD access module reads on Windows: the system's own optical drives,
// read as devices, and the library's virtual drives for disc images, which the Host API puts on
// letters the system leaves free.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kelvo/DriveType.h"
#include "platform/DiscSlots.h"
#include "platform/DriveLetter.h"

namespace Kelvo {
namespace Platform {

class DiscDrives final : public DiscSlots {
 public:
  static DiscDrives& Instance();

  // Bit n set: drive n is one of the virtual drives.
  uint32_t VirtualMask() const;
  bool IsVirtual(int drive) const { return m_virtual[drive].present; }
  // The image in virtual drive `drive`; empty when none. `drive` must be 0..25.
  const std::string& Image(int drive) const { return m_virtual[drive].image; }

  // None of these can fail; each moves the drive's generation on.
  void AddVirtual(int drive) noexcept;
  void RemoveVirtual(int drive) noexcept;
  void SetImage(int drive, std::string&& image) noexcept;
  // A system drive's medium may have changed (a device-change broadcast named it).
  void MediaChanged(int drive) noexcept;

  bool Describe(int drive, DiscSlot* out) const override;
  unsigned Generation(int drive) const override;

 private:
  struct Virtual {
    bool present = false;
    std::string image;
  };

  DiscDrives() = default;
  std::array<Virtual, kDriveCount> m_virtual;
  std::array<unsigned, kDriveCount> m_generation{};
};

}  // namespace Platform
}  // namespace Kelvo
