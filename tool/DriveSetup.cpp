// Drive letters through the Host API. Every change is dispatched at once, so the registry (and
// every path value) sees the drive table as this run left it.
#include "DriveSetup.h"

#include <kelvo/FSystem.h>
#include <kelvo/Host.h>
#include <kelvo/VInfo.h>

#include "AsciiCase.h"
#include "HostPlatform.h"
#include "OwnedText.h"

namespace KelvoTool {

namespace {

int Slot(char letter) {
  const char upper = AsciiUpper(letter);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

// The reason the last Host call gave, or `fallback` when it gave none.
std::string HostReason(const char* fallback) {
  const char* reason = Kelvo::Host::LastError();
  return reason[0] != '\0' ? reason : fallback;
}

bool SlotIsEmpty(int slot) {
  return Kelvo::FString::GetFileSystem()->GetVolumeInfo(slot) == nullptr;
}

}  // namespace

DriveSetup::DriveSetup() {
  if (!kSystemDriveLetters) m_folders['C' - 'A'] = "/";
}

DriveSetup::~DriveSetup() {
  bool changed = false;
  for (int slot = 0; slot < kLetters; ++slot) {
    if (!m_made[slot]) continue;
    if (!m_images[slot].empty()) Kelvo::Host::EjectDisc(char('A' + slot));
    Kelvo::Host::Unmount(char('A' + slot));
    changed = true;
  }
  if (!changed) return;
  Kelvo::Host::DispatchDeviceChanges();
  // The registry keeps a CD-ROM drive's record after the drive goes; a program that runs the
  // tool more than once (as the tests do) must not see the drives of a run before.
  Kelvo::FString::GetFileSystem()->RescanDrives();
}

bool DriveSetup::MountFolder(char letter, const std::string& folder, std::string* error) {
  const int slot = Slot(letter);
  if (slot < 0) {
    *error = "not a drive letter";
    return false;
  }
  if (slot == 'C' - 'A') {
    *error = "C: is the host's root folder and stays so";
    return false;
  }
  if (!Kelvo::Host::MountFolder(char('A' + slot), folder.c_str())) {
    *error = HostReason("the folder cannot be mounted");
    return false;
  }
  Kelvo::Host::DispatchDeviceChanges();
  m_made[slot] = true;
  m_folders[slot] =
      folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  m_images[slot].clear();
  m_anywhere[slot] = false;
  return true;
}

bool DriveSetup::InsertImage(char letter, const std::string& image, std::string* error) {
  const int slot = Slot(letter);
  if (slot < 0) {
    *error = "not a drive letter";
    return false;
  }
  if (slot < 2) {
    *error = "drives A: and B: cannot hold sampler discs";
    return false;
  }
  const char drive = char('A' + slot);
  const bool made = SlotIsEmpty(slot);
  if (made && !Kelvo::Host::AddCDDrive(drive)) {
    *error = HostReason("no CD-ROM drive can be made there");
    return false;
  }
  if (!Kelvo::Host::InsertDisc(drive, image.c_str())) {
    *error = HostReason("the image cannot be read as a disc");
    if (made) Kelvo::Host::Unmount(drive);  // leave the table as it was
    Kelvo::Host::DispatchDeviceChanges();
    return false;
  }
  Kelvo::Host::DispatchDeviceChanges();
  m_made[slot] = m_made[slot] || made;
  m_folders[slot].clear();
  m_images[slot] = image;
  m_anywhere[slot] = false;
  return true;
}

char DriveSetup::InsertAnywhere(const std::string& image, std::string* error) {
  for (int slot = 0; slot < kLetters; ++slot) {
    if (m_images[slot] == image) return char('A' + slot);
  }
  // A drive made for an image before and emptied since comes first, then a free letter.
  for (int slot = 'D' - 'A'; slot < kLetters; ++slot) {
    if (m_anywhere[slot] && m_images[slot].empty()) {
      if (!InsertImage(char('A' + slot), image, error)) return '\0';
      m_anywhere[slot] = true;
      return char('A' + slot);
    }
  }
  for (int slot = 'D' - 'A'; slot < kLetters; ++slot) {
    if (!SlotIsEmpty(slot)) continue;
    if (!InsertImage(char('A' + slot), image, error)) return '\0';
    m_anywhere[slot] = true;
    return char('A' + slot);
  }
  *error = "no drive letter is free";
  return '\0';
}

void DriveSetup::ReleaseImages() {
  bool changed = false;
  for (int slot = 0; slot < kLetters; ++slot) {
    if (!m_anywhere[slot] || m_images[slot].empty()) continue;
    // The drive stays, empty, for the next image: the registry keeps a CD-ROM drive's record
    // when its disc leaves, so its letter would not count as free again.
    Kelvo::Host::EjectDisc(char('A' + slot));
    m_images[slot].clear();
    changed = true;
  }
  if (changed) Kelvo::Host::DispatchDeviceChanges();
}

char DriveSetup::AddOpticalDrive(const std::string& device, std::string* error) {
  for (int slot = 'D' - 'A'; slot < kLetters; ++slot) {
    if (!SlotIsEmpty(slot)) continue;
    const char drive = char('A' + slot);
    if (!Kelvo::Host::AddCDDrive(drive, device.c_str())) {
      *error = HostReason("no CD-ROM drive can be made for it");
      return '\0';
    }
    Kelvo::Host::DispatchDeviceChanges();
    m_made[slot] = true;
    m_folders[slot].clear();
    return drive;
  }
  *error = "no drive letter is free";
  return '\0';
}

bool DriveSetup::HostPathOf(const Kelvo::FString& path, std::string* hostPath) const {
  if (path.IsDruxPath() || path.GetDrive() == nullptr) return false;
  const char* drive = path.GetDrive();
  const int slot = drive[0] != '\0' && drive[1] == '\0' ? Slot(drive[0]) : -1;
  if (slot < 0) return false;
  // The host rendering is "X:\rest"; the rest goes below the drive's folder.
  const std::string text = TakeText(path.GetPath_OS(true, true));
  if (text.size() < 3) return false;
  if (kSystemDriveLetters) {
    // The system's drives take the rendering itself; this run's image drives hold no files.
    if (!m_images[slot].empty()) return false;
    *hostPath = text;
    return true;
  }
  if (m_folders[slot].empty()) return false;
  std::string rest = text.substr(3);
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  const std::string& folder = m_folders[slot];
  *hostPath = folder == "/" ? "/" + rest : folder + "/" + rest;
  return true;
}

const char* DriveSetup::ImageIn(char letter) const {
  const int slot = Slot(letter);
  return slot >= 0 && !m_images[slot].empty() ? m_images[slot].c_str() : nullptr;
}

}  // namespace KelvoTool
