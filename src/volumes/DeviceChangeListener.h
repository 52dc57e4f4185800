// The hidden receiver of the host's device-change broadcasts, which turns volume arrivals and
// removals into the registry's events. One exists per process, owned by the registry that
// created it.
#pragma once

namespace Kelvo {

class FSystem;

// Registers the window class "CDChangeNotifyWnd" and creates the hidden window, whose events go
// to `owner`. False when the class or the window cannot be had (for example while another
// registry holds them); the registry then hears of no device change.
bool CreateDeviceChangeListener(FSystem* owner);
// Destroys the window and unregisters the class, when `owner` created them; answers whether
// the class was unregistered.
bool DestroyDeviceChangeListener(const FSystem* owner);

}  // namespace Kelvo
