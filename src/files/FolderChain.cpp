// The folder chain: climb from the folder towards the root while a folder cannot be made for
// want of its parent, then make the missing ones on the way back down. Every level is a
// prefix of the folder's text, so the climb keeps only lengths, in fixed buffers.
#include "files/FolderChain.h"

#include <cerrno>
#include <cstring>

#include "platform/OS.h"

namespace Kelvo {
namespace {

// The length of the text's parent: up to and with the last "\" that is not its final
// character (C:\Samples\Kits\ gives C:\Samples\); 0 when there is none.
size_t ParentLength(const char* text, size_t length) {
  size_t end = length;
  if (end > 0 && text[end - 1] == '\\') --end;
  while (end > 0 && text[end - 1] != '\\') --end;
  return end;
}

// Makes the folder named by the first `length` characters of `text`.
bool MakeLevel(const char* text, size_t length) {
  char level[OS::kMaxHostPath];
  std::memcpy(level, text, length);
  level[length] = '\0';
  return OS::CreateDirectoryA(level);
}

}  // namespace

bool MakeFolderChain(const char* folder) {
  if (folder == nullptr) return false;
  const size_t length = strnlen(folder, OS::kMaxHostPath);
  if (length >= OS::kMaxHostPath) return false;
  // Each level is shorter than the one below it, so no more than `length` are missing.
  size_t missing[OS::kMaxHostPath];  // innermost first
  size_t count = 0;
  size_t level = length;
  while (!MakeLevel(folder, level)) {
    // Only a missing parent is worth the climb; every other failure stays a failure, and so
    // does an existing folder.
    if (errno != ENOENT) return false;
    missing[count++] = level;
    level = ParentLength(folder, level);
    if (level == 0) return false;
  }
  while (count > 0) {
    if (!MakeLevel(folder, missing[--count])) return false;
  }
  return true;
}

}  // namespace Kelvo
