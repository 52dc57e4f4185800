// The host's drive table: 26 slots, each empty, a folder drive or a CD-ROM drive with an
// optional disc. Built on first use (a function-local static), so no load order can matter.
// It only stores; the rules for changing it and the notices live in the Host API.
#pragma once

#include <array>
#include <string>

#include "kelvo/DriveType.h"
#include "platform/DiscSlots.h"
#include "platform/DriveLetter.h"

namespace Kelvo {
namespace Platform {

enum class SlotKind { Empty, Folder, CDDrive };

struct DriveSlot {
  SlotKind kind = SlotKind::Empty;
  DriveType type = DRIVE_NO_ROOT_DIR;
  std::string folder;          // folder drive: absolute and canonical, no trailing "/" but for "/"
  std::string label;           // folder drive: its label
  bool wideLinks = false;      // folder drive: links are followed also out of the folder
  std::string device;          // CD-ROM drive: the optical device, empty for a drive of disc images
  std::string image;           // CD-ROM image drive: the disc image inside, empty when none
  bool devicePresent = false;  // optical drive: it held a disc when last asked
  unsigned generation = 0;

  bool HasDisc() const {
    return kind == SlotKind::CDDrive && (device.empty() ? !image.empty() : devicePresent);
  }
};

// The slots the Host API puts in, built whole before they replace anything (building may run
// out of memory; putting them in cannot fail). A CD-ROM drive of an optical `device` asks it
// whether it holds a disc; an empty `device` makes a drive for disc images.
DriveSlot FolderSlot(const std::string& folder, DriveType type, const std::string& label,
                     bool wideLinks = false);
DriveSlot CDDriveSlot(const std::string& device);

// Folder of every folder drive, empty for the other slots: the view host-syntax translation
// works on.
using DriveFolders = std::array<std::string, kDriveCount>;

class DriveTable final : public DiscSlots {
 public:
  static DriveTable& Instance();

  // `drive` must be 0..25.
  const DriveSlot& Slot(int drive) const { return m_slots[drive]; }
  DriveFolders Folders() const;
  // The first empty slot from D: on, where an optical drive found goes; -1 when none is.
  int FreeSlotFromD() const;

  // Every change moves the slot's generation on. None of them can fail.
  // Replaces the slot by `slot`.
  void Put(int drive, DriveSlot&& slot) noexcept;
  // Replaces the disc of an image drive (empty: none).
  void SetImage(int drive, std::string&& image) noexcept;
  // Records whether an optical drive holds a disc; only a change counts.
  void SetDevicePresent(int drive, bool present) noexcept;
  void Clear(int drive) noexcept;

  bool Describe(int drive, DiscSlot* out) const override;
  unsigned Generation(int drive) const override;

 private:
  DriveTable();
  std::array<DriveSlot, kDriveCount> m_slots;
};

}  // namespace Platform
}  // namespace Kelvo
