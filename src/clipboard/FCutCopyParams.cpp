// The selection record: construction, deep copies of its items, release, and the gathering of
// one entry (AppendFile).
#include "kelvo/FCutCopyParams.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "paths/PathText.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

constexpr int32_t kGrowth = 20;

}  // namespace

FCutCopyParams::FCutCopyParams(FCutCopyCallback callback, unsigned long userData,
                               const FString& source)
    : m_source(source), m_userData(userData), m_callback(callback) {}

FCutCopyParams::FCutCopyParams(const FCutCopyParams& other)
    : m_source(other.m_source), m_userData(other.m_userData), m_callback(other.m_callback) {
  *this = other;
}

FCutCopyParams& FCutCopyParams::operator=(const FCutCopyParams& other) {
  if (this == &other) return *this;
  // The new array is complete before the old one goes.
  char** items = nullptr;
  if (other.m_capacity > 0) {
    items = static_cast<char**>(CheckedMalloc(sizeof(char*) * size_t(other.m_capacity)));
    for (int32_t i = 0; i < other.m_count; ++i) items[i] = CopyTextOrAbort(other.m_items[i]);
  }
  char** unread = nullptr;
  if (other.m_unreadCount > 0) {
    unread = static_cast<char**>(CheckedMalloc(sizeof(char*) * 2 * size_t(other.m_unreadCount)));
    for (int32_t i = 0; i < 2 * other.m_unreadCount; ++i)
      unread[i] = CopyTextOrAbort(other.m_unread[i]);
  }
  ReleaseItems();
  m_unread = unread;
  m_unreadCount = other.m_unreadCount;
  m_items = items;
  m_count = other.m_count;
  m_capacity = other.m_capacity;
  m_source = other.m_source;
  m_userData = other.m_userData;
  m_callback = other.m_callback;
  m_options = other.m_options;
  m_isCopy = other.m_isCopy;
  m_failure = other.m_failure;
  return *this;
}

const char* FCutCopyParams::GetItem(int index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return m_items[index];
}

const char* FCutCopyParams::GetUnreadFolder(int index) const {
  return index >= 0 && index < m_unreadCount ? m_unread[2 * index] : nullptr;
}

const char* FCutCopyParams::GetUnreadReason(int index) const {
  return index >= 0 && index < m_unreadCount ? m_unread[2 * index + 1] : nullptr;
}

bool FCutCopyParams::AddUnread(const char* folder, const char* reason) {
  if (folder == nullptr || reason == nullptr || m_unreadCount == INT32_MAX / 2) return false;
  void* grown = std::realloc(m_unread, sizeof(char*) * 2 * size_t(m_unreadCount + 1));
  if (grown == nullptr) return false;
  m_unread = static_cast<char**>(grown);
  char* folderCopy = CopyText(folder);
  char* reasonCopy = CopyText(reason);
  if (folderCopy == nullptr || reasonCopy == nullptr) {
    std::free(folderCopy);
    std::free(reasonCopy);
    return false;
  }
  m_unread[2 * m_unreadCount] = folderCopy;
  m_unread[2 * m_unreadCount + 1] = reasonCopy;
  ++m_unreadCount;
  return true;
}

bool FCutCopyParams::IsUnread(const char* item) const {
  for (int32_t i = 0; i < m_unreadCount; ++i) {
    if (std::strcmp(m_unread[2 * i], item) == 0) return true;
  }
  return false;
}

int FCutCopyParams::Ask(const char* item, int reason) const {
  return m_callback != nullptr ? m_callback(item, m_userData, reason) : kAnswerProceed;
}

int FCutCopyParams::AppendFile(const char* name) {
  if (name == nullptr) return kAnswerSkip;
  const int answer = Ask(name, kReasonAppend);
  if (answer != kAnswerProceed) return answer;
  if (m_count == m_capacity) {
    // The count is a 32-bit field: a selection that would outgrow it stops here.
    if (m_capacity > INT32_MAX - kGrowth) return kAnswerAbort;
    const int32_t capacity = m_capacity + kGrowth;
    // Out of memory the selection stops as the callback's abort would: whole, with what it has.
    void* grown = std::realloc(m_items, sizeof(char*) * size_t(capacity));
    if (grown == nullptr) return kAnswerAbort;
    m_items = static_cast<char**>(grown);
    m_capacity = capacity;
  }
  char* copy = CopyText(name);
  if (copy == nullptr) return kAnswerAbort;
  m_items[m_count++] = copy;
  return kAnswerProceed;
}

}  // namespace Kelvo
