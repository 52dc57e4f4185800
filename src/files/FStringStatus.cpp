// The status queries of FString: Stat, Exists, the three times and the access checks.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "files/HostStatus.h"
#include "kelvo/FString.h"
#include "platform/OS.h"

namespace Kelvo {

namespace {

using Rendering = std::unique_ptr<char, decltype(&std::free)>;

enum class Which { kCreation, kAccess, kModification };

}  // namespace

FStat* FString::Stat(FStat* record) const {
  Rendering rendering(GetWin32Path(true, true), &std::free);
  OS::Stat64 status{};
  if (!QueryHostStatus(rendering.get(), &status)) return nullptr;

  FStat* target = record != nullptr ? record : new (std::nothrow) FStat();
  if (target == nullptr) return nullptr;
  target->time_create = FTime2(status.ctime);
  target->time_access = FTime2(status.atime);
  target->time_write = FTime2(status.mtime);
  target->size = status.size;
  target->attrib = OS::AttribOfMode(status.mode);
  std::memset(target->name, 0, sizeof target->name);
  return target;
}

bool FString::Exists() const {
  Rendering rendering(GetWin32Path(true, true), &std::free);
  return rendering && OS::Access(rendering.get(), 0) == 0;
}

// Takes the rendering over; -1 when the host gives no status.
static FTime2 TimeOf(char* rendering, Which which) {
  Rendering owned(rendering, &std::free);
  OS::Stat64 status{};
  if (!QueryHostStatus(owned.get(), &status)) return FTime2(-1);
  switch (which) {
    case Which::kCreation:
      return FTime2(status.ctime);
    case Which::kAccess:
      return FTime2(status.atime);
    case Which::kModification:
      break;
  }
  return FTime2(status.mtime);
}

FTime2 FString::GetCreationTime() const {
  return TimeOf(GetWin32Path(true, true), Which::kCreation);
}

FTime2 FString::GetAccessTime() const { return TimeOf(GetWin32Path(true, true), Which::kAccess); }

FTime2 FString::GetModificationTime() const {
  return TimeOf(GetWin32Path(true, true), Which::kModification);
}

bool FString::AccessRead() const {
  FStat record;
  return Stat(&record) != nullptr && !record.IsDir();
}

bool FString::AccessWrite() const {
  if (IsDruxPath()) return false;
  FStat record;
  return Stat(&record) != nullptr && (record.attrib & (kAttribReadOnly | kAttribFolder)) == 0;
}

bool FString::AccessReadWrite() const { return AccessWrite(); }

}  // namespace Kelvo
