// The scan iterator: FindFirst, then FindNext, every entry named relative to the scanned folder.
#include "kelvo/FScan.h"

#include <new>

#include "common/WalkFailures.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "scan/OpenCursor.h"

namespace Kelvo {

FScan::FScan(const FString& path, FStat* record, int kind, const char* patterns)
    : m_stat(record != nullptr ? record : new (std::nothrow) FStat()),
      m_path(&path),
      m_cursor(nullptr),
      m_kind(kind),
      m_patterns(patterns),
      m_failures(new (std::nothrow) WalkFailures()),
      m_ownsStat(record == nullptr),
      m_started(0),
      m_ended(0),
      m_noMemory(m_stat == nullptr || m_failures == nullptr) {}

FScan::~FScan() { Release(); }

FScan::FScan(FScan&& other) noexcept
    : m_stat(nullptr),
      m_path(other.m_path),
      m_cursor(nullptr),
      m_kind(0),
      m_patterns(nullptr),
      m_failures(nullptr),
      m_ownsStat(0),
      m_started(1),
      m_ended(1),
      m_noMemory(0) {
  TakeFrom(other);
}

FScan& FScan::operator=(FScan&& other) noexcept {
  if (this != &other) {
    Release();
    TakeFrom(other);
  }
  return *this;
}

void FScan::TakeFrom(FScan& other) noexcept {
  m_stat = other.m_stat;
  m_path = other.m_path;
  m_cursor = other.m_cursor;
  m_kind = other.m_kind;
  m_patterns = other.m_patterns;
  m_ownsStat = other.m_ownsStat;
  m_started = other.m_started;
  m_ended = other.m_ended;
  m_failures = other.m_failures;
  m_noMemory = other.m_noMemory;
  // A moved-from scan is over: it has no record and no cursor left to step.
  other.m_stat = nullptr;
  other.m_cursor = nullptr;
  other.m_failures = nullptr;
  other.m_noMemory = 0;
  other.m_ownsStat = 0;
  other.m_started = 1;
  other.m_ended = 1;
}

void FScan::Release() {
  // A cursor that ended has destroyed itself; one still open is the scan's to delete.
  if (!m_ended) delete m_cursor;
  m_cursor = nullptr;
  if (m_ownsStat) delete m_stat;
  m_stat = nullptr;
  m_ownsStat = 0;
  // After the cursors, which note failures in it.
  delete m_failures;
  m_failures = nullptr;
}

FStat* FScan::Next() {
  if (m_stat == nullptr || m_noMemory) return nullptr;
  for (;;) {
    if (!m_started) {
      m_started = 1;
      // Failures are named relative to the folder as the cursors hold it.
      const bool sampler = m_path->IsDruxPath();
      m_failures->SetTop(sampler ? m_path->GetPath(false, false) : m_path->GetPath_OS(false, false),
                         !sampler);
      m_cursor = OpenCursor(*m_path, m_stat, m_kind, m_patterns, m_failures, false);
      if (m_cursor == nullptr) m_ended = 1;
    } else if (!m_ended && !m_cursor->FindNext(m_stat)) {
      m_cursor = nullptr;
      m_ended = 1;
    }
    if (m_ended) return nullptr;
    m_cursor->BuildCompletePath(m_stat);
    // An empty name is an entry whose relative path does not fit the record: skipped whole.
    if (m_stat->name[0] != '\0') return m_stat;
  }
}

bool FScan::Failed() const { return m_noMemory || (m_failures != nullptr && m_failures->Failed()); }

int FScan::FailureCount() const { return m_failures != nullptr ? m_failures->Count() : 0; }

const char* FScan::FailedFolder(int index) const {
  return m_failures != nullptr ? m_failures->Folder(index) : nullptr;
}

const char* FScan::FailureReason(int index) const {
  return m_failures != nullptr ? m_failures->Reason(index) : nullptr;
}

}  // namespace Kelvo
