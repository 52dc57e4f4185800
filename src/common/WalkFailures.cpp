// The list of folders a walk could not read: malloc'd texts, grown in place.
#include "common/WalkFailures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kelvo {

namespace {

// `folder` relative to `top`, with `below` after it; a folder outside `top` is kept whole.
char* RelativeName(const char* top, bool hostSyntax, const char* folder, const char* below) {
  const size_t topLength = top != nullptr ? std::strlen(top) : 0;
  if (folder == nullptr) folder = "";
  if (topLength > 0 && std::strncmp(folder, top, topLength) == 0) folder += topLength;
  const size_t folderLength = std::strlen(folder);
  const size_t belowLength = below != nullptr ? std::strlen(below) : 0;
  char* name = static_cast<char*>(std::malloc(folderLength + belowLength + 1));
  if (name == nullptr) return nullptr;
  std::memcpy(name, folder, folderLength);
  if (hostSyntax) {
    for (size_t i = 0; i < folderLength; ++i) {
      if (name[i] == '\\') name[i] = '/';
    }
  }
  if (belowLength > 0) std::memcpy(name + folderLength, below, belowLength);
  name[folderLength + belowLength] = '\0';
  return name;
}

char* ReasonText(WalkFailure why, int error) {
  const char* what = WalkFailureText(why);
  const char* detail = why == WalkFailure::kHostListing && error != 0 ? std::strerror(error) : "";
  const size_t size = std::strlen(what) + std::strlen(detail) + 3;
  char* text = static_cast<char*>(std::malloc(size));
  if (text != nullptr) std::snprintf(text, size, detail[0] ? "%s: %s" : "%s", what, detail);
  return text;
}

}  // namespace

const char* WalkFailureText(WalkFailure why) {
  switch (why) {
    case WalkFailure::kPartitionHeader:
      return "cannot read the partition header";
    case WalkFailure::kVolumeDirectory:
      return "cannot read the volume's directory";
    case WalkFailure::kHostListing:
      return "cannot list the folder";
    case WalkFailure::kNoMemory:
      return "out of memory";
    case WalkFailure::kUnwalkable:
      return "its name or path cannot be followed";
    case WalkFailure::kPathTooLong:
      return "it holds an entry whose path is too long to name";
  }
  return "cannot read";
}

WalkFailures::~WalkFailures() {
  for (int32_t i = 0; i < m_count; ++i) {
    std::free(m_items[i].folder);
    std::free(m_items[i].reason);
  }
  std::free(m_items);
  std::free(m_top);
}

void WalkFailures::SetTop(char* folderText, bool hostSyntax) {
  std::free(m_top);
  m_top = folderText;
  m_hostSyntax = hostSyntax;
}

void WalkFailures::Add(const char* folderText, const char* below, WalkFailure why, int error) {
  m_failed = true;
  if (m_count == m_capacity) {
    const int32_t capacity = m_capacity == 0 ? 4 : m_capacity * 2;
    void* grown = std::realloc(m_items, sizeof(Item) * size_t(capacity));
    if (grown == nullptr) return;
    m_items = static_cast<Item*>(grown);
    m_capacity = capacity;
  }
  Item item{RelativeName(m_top, m_hostSyntax, folderText, below), ReasonText(why, error)};
  const bool repeated = item.folder != nullptr && item.reason != nullptr && m_count > 0 &&
                        std::strcmp(m_items[m_count - 1].folder, item.folder) == 0 &&
                        std::strcmp(m_items[m_count - 1].reason, item.reason) == 0;
  if (item.folder == nullptr || item.reason == nullptr || repeated) {
    std::free(item.folder);
    std::free(item.reason);
    return;
  }
  m_items[m_count++] = item;
}

const char* WalkFailures::Folder(int index) const {
  return index >= 0 && index < m_count ? m_items[index].folder : nullptr;
}

const char* WalkFailures::Reason(int index) const {
  return index >= 0 && index < m_count ? m_items[index].reason : nullptr;
}

}  // namespace Kelvo
