// The sampler volume record: the run of partition headers, and the listing of a volume.
#include "kelvo/VDruxInfo.h"

#include <cstring>
#include <memory>
#include <new>

#include "sampler/DruxDisc.h"
#include "sampler/DruxName.h"
#include "sampler/DruxRepeats.h"
#include "sampler/DruxWalk.h"

namespace Kelvo {

namespace {

// The one lower-case letter a listed entry's type becomes, or 0 for a type not listed.
char ListedType(uint8_t type) {
  if (IsProgramType(type)) return 'p';
  if (IsSampleType(type)) return 's';
  if (type == 'D' || type == 'd') return 'd';
  if (type == 'X' || type == 'x') return 'x';
  return 0;
}

// A volume by name in a header whose names are decoded (see FindVolumeSlot).
int FindDecodedVolume(const FSDruxPart& part, const char* name, int fallbackSlots) {
  const DruxAskedName asked(name);
  return FindVolumeSlot(
      asked, fallbackSlots,
      [&part](int i) {
        const FSDruxPartEntry entry = part.Volume(i);
        return entry.InUse() && DruxNameLength(entry.Name()) != 0;
      },
      [&part](int i, const char* text) { return DruxNameEquals(part.Volume(i).Name(), text); });
}

}  // namespace

int FSDruxPart::FindListedVolume(const char* name) const {
  return FindDecodedVolume(*this, name, 0);
}

VDruxInfo::VDruxInfo(int drive, DriveAccess access) : VInfo(drive, access), m_partCount(0) {
  FirstInit();
  m_present = 1;
}

VDruxInfo::VDruxInfo(const VDruxInfo& other)
    : VInfo(other), m_partCount(other.m_partCount), m_cutShort(other.m_cutShort) {
  for (int i = 0; i < kDruxMaxPartitions; ++i) m_parts[i] = other.m_parts[i];
}

VDruxInfo& VDruxInfo::operator=(const VDruxInfo& other) {
  if (this == &other) return *this;
  VInfo::operator=(other);
  for (int i = 0; i < kDruxMaxPartitions; ++i) m_parts[i] = other.m_parts[i];
  m_partCount = other.m_partCount;
  m_cutShort = other.m_cutShort;
  return *this;
}

void VDruxInfo::FirstInit() {
  m_partCount = 0;
  m_cutShort = false;
  const DruxDisc disc('A' + m_drive);
  int64_t sector = 0;
  while (m_partCount < kDruxMaxPartitions) {
    FSDruxPart& part = m_parts[m_partCount];
    if (!disc.ReadSector(sector, part.header)) {
      m_cutShort = true;
      break;
    }
    const uint16_t size = part.SizeInBlocks();
    if (size == 0) break;
    part.startSector = static_cast<int32_t>(sector);
    for (int i = 0; i < kDruxVolumeSlots; ++i) {
      DecodeDruxName(reinterpret_cast<char*>(part.header + DruxLayout::kPartVolumeTable +
                                             size_t(i) * DruxLayout::kVolumeEntrySize));
    }
    sector += int64_t(kDruxSectorsPerBlock) * size;
    ++m_partCount;
  }
  m_isDrux = m_partCount != 0 ? 1 : 0;
}

FSDruxPart* VDruxInfo::GetPartition(int index) {
  if (index < 0 || index >= kDruxMaxPartitions) return nullptr;
  return &m_parts[index];
}

int VDruxInfo::GetVolEntries(int partition, char* volumeName, FSDruxEntry* entries, int max) {
  if (partition < 0 || partition >= m_partCount || volumeName == nullptr) return 0;
  // The names of the table were decoded when it was read.
  const int volume = FindDecodedVolume(m_parts[partition], volumeName, kDruxVolumeSlots);
  return GetVolEntriesAt(partition, volume, entries, max);
}

int VDruxInfo::GetVolEntriesAt(int partition, int slot, FSDruxEntry* entries, int max) {
  if (partition < 0 || partition >= m_partCount || slot < 0 || slot >= kDruxVolumeSlots ||
      entries == nullptr || max <= 0) {
    return 0;
  }
  const FSDruxPart& part = m_parts[partition];
  if (!part.PassCheck()) return 0;
  const int volume = slot;

  std::unique_ptr<uint8_t[]> directory(new (std::nothrow) uint8_t[kDruxBlockSize]);
  if (!directory) return -1;
  const int64_t at = DruxDisc::BlockByte(part.startSector, part.Volume(volume).DirectoryBlock());
  if (!DruxDisc('A' + m_drive).ReadBytes(at, kDruxBlockSize, directory.get())) return -1;

  int written = 0;
  for (int j = 0; j < kDruxDirEntries && written < max; ++j) {
    const uint8_t* raw = DirEntryAt(directory.get(), j);
    if (!IsOpenableEntry(raw)) continue;
    const char listed = ListedType(raw[DruxLayout::kEntType]);
    if (listed == 0) continue;
    FSDruxEntry& out = entries[written];
    std::memcpy(out.bytes, raw, sizeof out.bytes);
    DecodeDruxName(reinterpret_cast<char*>(out.bytes + DruxLayout::kEntName));
    out.bytes[DruxLayout::kEntType] = static_cast<uint8_t>(listed);
    ++written;
  }
  return written;
}

}  // namespace Kelvo
