// The few questions the drive table asks a real optical drive through the kernel's CD-ROM
// interface: is a disc in it, and open the tray.
#pragma once

#include <string>

namespace Kelvo {
namespace Platform {

// True when the drive reports a disc ready to read.
bool OpticalDiscPresent(const std::string& device);
// Asks the drive to eject its disc; false when it cannot be opened or refuses.
bool EjectOpticalDisc(const std::string& device);

}  // namespace Platform
}  // namespace Kelvo
