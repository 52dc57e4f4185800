// FString's cut, copy and paste: walk the folder a path value names and keep the entries the
// callback accepts as the value's selection; paste that selection into a host folder.
#include <new>

#include "kelvo/FCutCopyParams.h"
#include "kelvo/FScan.h"
#include "kelvo/FStat.h"
#include "kelvo/FString.h"

namespace Kelvo {

bool FString::Copy(int kind, const char* patterns, FCutCopyCallback callback,
                   unsigned long userData) {
  ClearCutCopy();
  // Copying this value into the selection would switch the caller's choice of root listing
  // off before the walk that it is meant for.
  const int ignorePartitions = m_ignorePartitions;
  m_cutCopy = new (std::nothrow) FCutCopyParams(callback, userData, *this);
  m_ignorePartitions = ignorePartitions;
  if (m_cutCopy == nullptr) return false;

  FStat record;
  FScan scan(*this, &record, kind, patterns);
  int noted = 0;
  // The folders the walk could not read, as it meets them: in walk order among the items.
  const auto noteUnread = [&]() {
    for (; noted < scan.FailureCount(); ++noted) {
      m_cutCopy->AddUnread(scan.FailedFolder(noted), scan.FailureReason(noted));
    }
  };
  while (const FStat* entry = scan.Next()) {
    noteUnread();
    if (m_cutCopy->AppendFile(entry->name) == FCutCopyParams::kAnswerAbort) return false;
  }
  noteUnread();
  return true;
}

bool FString::Cut(int kind, const char* patterns, FCutCopyCallback callback,
                  unsigned long userData) {
  // A cut gathers exactly what a copy does; only the paste treats it differently.
  const bool complete = Copy(kind, patterns, callback, userData);
  if (m_cutCopy != nullptr) m_cutCopy->m_isCopy = false;
  return complete;
}

bool FString::Paste(const FString& target, FCutCopyCallback callback, unsigned long userData) {
  if (target.isFile() || target.IsDruxPath() || m_cutCopy == nullptr) return false;
  m_cutCopy->SetCallback(callback, userData);
  if (m_cutCopy->Paste(target) == FCutCopyParams::kAnswerAbort) return false;
  if (!m_cutCopy->IsCopy()) ClearCutCopy();
  return true;
}

}  // namespace Kelvo
