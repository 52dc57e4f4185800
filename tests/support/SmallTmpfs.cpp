// The small tmpfs fixture: a fresh folder, a tmpfs of the asked size on it and a free letter
// for it; all three undone at the end.
#include "support/SmallTmpfs.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kelvo/Host.h"
#include "support/DiscImages.h"
#include "support/TempFolder.h"

namespace KelvoTest {

SmallTmpfs::SmallTmpfs(size_t bytes, bool readOnly) {
  if (::geteuid() != 0) {
    m_reason = "mounting a small tmpfs takes root";
    return;
  }
  m_folder = MakeTempFolder("kelvo-tmpfs");
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("kelvo-test", m_folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) !=
      0) {
    m_reason = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    return;
  }
  m_mounted = true;
  // A letter in use is refused: the first one taken is free.
  for (char letter = 'Z'; letter >= 'E'; --letter) {
    if (Kelvo::Host::MountFolder(letter, m_folder.c_str())) {
      m_letter = letter;
      return;
    }
  }
  m_reason = "no free drive letter for the tmpfs";
}

SmallTmpfs::~SmallTmpfs() {
  if (m_letter != '\0') Kelvo::Host::Unmount(m_letter);
  Kelvo::Host::DispatchDeviceChanges();
  if (m_mounted) ::umount2(m_folder.c_str(), MNT_DETACH);
  if (!m_folder.empty()) ::rmdir(m_folder.c_str());
}

std::string SmallTmpfs::Host(const std::string& rest) const {
  return std::string(1, m_letter) + ":\\" + rest;
}

std::string SmallTmpfs::Path(const std::string& rest) const {
  return rest.empty() ? m_folder : m_folder + "/" + rest;
}

uint64_t SmallTmpfs::FreeBytes() const {
  struct statvfs status {};
  if (::statvfs(m_folder.c_str(), &status) != 0) return 0;
  return uint64_t(status.f_bavail) * status.f_frsize;
}

}  // namespace KelvoTest
