// The host's drive table: 26 slots, each empty, a folder drive or a CD-ROM drive with an
// optional disc. Built on first use (a function-local static), so no load order can matter.
// It only stores; the rules for changing it and the notices live in the Host API.
#pragma once

#include <array>
#include <string>

#include "kelvo/DriveType.h"
#include "platform/DiscSlots.h"

namespace Kelvo {
namespace Platform {

constexpr int kDriveCount = 26;

enum class SlotKind { Empty, Folder, CDDrive };

struct DriveSlot {
  SlotKind kind = SlotKind::Empty;
  DriveType type = DRIVE_NO_ROOT_DIR;
  std::string folder;          // folder drive: absolute and canonical, no trailing "/" but for "/"
  std::string label;           // folder drive: its label
  std::string device;          // CD-ROM drive: the optical device, empty for a drive of disc images
  std::string image;           // CD-ROM image drive: the disc image inside, empty when none
  bool devicePresent = false;  // optical drive: it held a disc when last asked
  unsigned generation = 0;

  bool HasDisc() const {
    return kind == SlotKind::CDDrive && (device.empty() ? !image.empty() : devicePresent);
  }
};

// Folder of every folder drive, empty for the other slots: the view host-syntax translation
// works on.
using DriveFolders = std::array<std::string, kDriveCount>;

class DriveTable final : public DiscSlots {
 public:
  static DriveTable& Instance();

  // `drive` must be 0..25.
  const DriveSlot& Slot(int drive) const { return m_slots[drive]; }
  DriveFolders Folders() const;

  void SetFolder(int drive, const std::string& folder, DriveType type, const std::string& label);
  void SetCDDrive(int drive, const std::string& device);
  // Replaces the disc of an image drive (empty: none) and moves its generation on.
  void SetImage(int drive, const std::string& image);
  // Records whether an optical drive holds a disc; a change moves the generation on.
  void SetDevicePresent(int drive, bool present);
  void Clear(int drive);

  bool Describe(int drive, DiscSlot* out) const override;
  unsigned Generation(int drive) const override;

 private:
  DriveTable();
  std::array<DriveSlot, kDriveCount> m_slots;
};

// The drive number of a letter in either case, or -1.
int DriveNumber(char letter);

}  // namespace Platform
}  // namespace Kelvo
