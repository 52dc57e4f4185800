// The CD access module's interface: argument checks, drive lookup and the module's one export.
// Nothing may throw out of these calls, so each one catches at the boundary.
#include "cdaccess/CDAccess.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace Kelvo {

namespace {

// Runs `read`, turning any exception (an allocation failing) into a failed read.
template <typename Read>
int Guarded(Read read) {
  try {
    return read() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

int CDAccess::DriveNumber(int drive) {
  if (drive >= 0 && drive < kDriveCount) return drive;
  if (drive >= 'A' && drive <= 'Z') return drive - 'A';
  return -1;
}

DiscDrive* CDAccess::DriveAt(int number) {
  if (number < 0 || number >= kDriveCount) return nullptr;
  return m_drives[number] ? m_drives[number].get() : MakeDrive(number);
}

// Out of line: it runs once per drive, and every read passes the check before it.
__attribute__((noinline)) DiscDrive* CDAccess::MakeDrive(int number) {
  m_drives[number] = std::make_unique<DiscDrive>(number);
  return m_drives[number].get();
}

DiscDrive* CDAccess::ReadyDrive(int drive) {
  if (!m_slots || !m_calls) return nullptr;
  DiscDrive* target = DriveAt(DriveNumber(drive));
  return target && target->Sync(*m_slots, *m_calls) ? target : nullptr;
}

int CDAccess::ReadCDSector(int drive, long sector, void* buffer, int flag) {
  // A sector number whose byte position does not fit 64 bits cannot be on any disc.
  if (!buffer || sector < 0 || uint64_t(sector) > UINT64_MAX / kUserSectorSize) return 0;
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    return target &&
           target->ReadData(uint64_t(sector) * kUserSectorSize, kUserSectorSize, buffer, flag != 0);
  });
}

int CDAccess::ReadContents(int drive, uint64_t offset, size_t size, void* buffer) {
  DiscDrive* direct = nullptr;
  const int read = Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    if (!target || !target->StillTheSameLately()) return false;
    if (target->IsDirect(offset, size)) direct = target;
    return direct != nullptr || target->ReadData(offset, size, buffer, false);
  });
  // The image's file is read last, outside the guard (nothing there throws), so that the read
  // hands its answer on: one frame fewer to return through after the system call, which costs
  // more than its instructions.
  return direct ? direct->ReadDirect(offset, size, buffer) : read;
}

int CDAccess::ReadCDData(int drive, long offset, long size, void* buffer, int flag) {
  if (!buffer || offset < 0 || size < 1 || size > kMaxDataBytes) return 0;
  // Flag 0 marks file contents on their way to the caller: read them straight through, so
  // that a long sequential read does not push the directory blocks out of the cache.
  if (flag == 0) return ReadContents(drive, uint64_t(offset), size_t(size), buffer);
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    return target && target->ReadData(uint64_t(offset), size_t(size), buffer, true);
  });
}

int CDAccess::ReadCDRun(int drive, long offset, long size, void* buffer) {
  if (!buffer || offset < 0 || size < 1) return 0;
  return ReadContents(drive, uint64_t(offset), size_t(size), buffer);
}

int CDAccess::WillReadCD(int drive, const CDRange* ranges, int count) {
  if (!ranges || count < 1) return 0;
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    if (!target) return false;
    std::vector<DiscRange> valid;
    valid.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
      if (ranges[i].offset >= 0 && ranges[i].size > 0) {
        valid.push_back(DiscRange{uint64_t(ranges[i].offset), uint64_t(ranges[i].size)});
      }
    }
    target->WillRead(valid);
    return true;
  });
}

int CDAccess::CheckCD(int drive) {
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    return target && target->StillTheSame();
  });
}

int CDAccess::TakesAdviceCD(int drive) {
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    return target && target->TakesAdvice();
  });
}

CDDrive* CDAccess::GetDriveByIntIndex(int drive) {
  try {
    int number = DriveNumber(drive);
    DiscSlot slot;
    std::memset(&slot, 0, sizeof slot);
    if (number < 0 || !m_slots || !m_slots->Describe(number, &slot) || !slot.isCDDrive) {
      return nullptr;
    }
    return DriveAt(number);
  } catch (...) {
    return nullptr;
  }
}

int CDAccess::ReadTOC(int drive, void* buffer) {
  if (!buffer) return 0;
  return Guarded([&] {
    DiscDrive* target = ReadyDrive(drive);
    return target && target->ReadToc(*static_cast<uint8_t(*)[kTocResponseBytes]>(buffer));
  });
}

}  // namespace Kelvo

// The module's one export: a new instance, deleted by its caller through the virtual
// destructor.
extern "C" __attribute__((visibility("default"))) Kelvo::CDInterface* CreateCDInstance() {
  return new (std::nothrow) Kelvo::CDAccess();
}
