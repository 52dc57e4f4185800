// Filling a volume record: the host probe that names a drive, the refresh that picks the host
// or the sampler probe, and the factory that makes a sampler record for a sampler disc.
#include <new>

#include "kelvo/VDruxInfo.h"
#include "kelvo/VInfo.h"
#include "platform/OS.h"
#include "platform/Text.h"
#include "sampler/DruxVolume.h"

namespace Kelvo {

namespace {

constexpr size_t kLabelBufferSize = 1024;

struct RootText {
  char text[4];
};

// "D:\" for drive number 3.
RootText RootOf(int drive) {
  RootText root{};
  root.text[0] = static_cast<char>('A' + drive);
  root.text[1] = ':';
  root.text[2] = '\\';
  root.text[3] = '\0';
  return root;
}

// Asks the host for the drive's type and, when `withNames`, its letter and label. Network and
// removable drives are never asked for a label (asking can block or spin up a medium).
void ProbeHostDrive(int drive, bool withNames, char** shortName, char** longName,
                    DriveType* mediaType) {
  const RootText root = RootOf(drive);
  *mediaType = OS::GetDriveTypeA(root.text);
  if (!withNames) return;
  const char letter[2] = {root.text[0], '\0'};
  *shortName = CopyText(letter);
  if (*mediaType == DRIVE_REMOTE || *mediaType == DRIVE_REMOVABLE) return;
  char label[kLabelBufferSize] = {};
  if (OS::GetVolumeInformationA(root.text, label, sizeof label)) {
    label[sizeof label - 1] = '\0';
    *longName = CopyText(label);
  }
}

}  // namespace

void VInfo::GetInfos(int drive) {
  if (drive != -1) m_drive = drive;
  ReleaseText(&m_shortName);
  ReleaseText(&m_longName);
  bool probed = true;
  if (m_isDrux) {
    probed = ProbeDruxVolume(m_drive, &m_shortName, &m_longName, &m_mediaType);
  } else {
    // Drive A keeps no names: asking a floppy drive for its label would make it seek.
    ProbeHostDrive(m_drive, m_drive != 0, &m_shortName, &m_longName, &m_mediaType);
  }
  m_failed = probed ? 0 : 1;
  // A CD-ROM drive counts as present only when a label could be read from its disc.
  m_present = (m_mediaType != DRIVE_CDROM || m_longName != nullptr) ? 1 : 0;
  if (m_isDrux) m_present = 1;
}

VInfo* VInfo::Create(int drive) {
  char* noName = nullptr;
  DriveType type = DRIVE_UNKNOWN;
  ProbeHostDrive(drive, false, &noName, &noName, &type);
  VInfo* record = nullptr;
  if (type == DRIVE_CDROM && IsDruxDisc(drive)) {
    record = new (std::nothrow) VDruxInfo(drive, DRIVE_ACCESS_READ);
  } else {
    record = new (std::nothrow) VInfo(drive, DRIVE_ACCESS_DEFAULT);
  }
  if (record != nullptr) record->GetInfos(-1);
  return record;
}

}  // namespace Kelvo
