// The folder chain: climb from the folder towards the root while a folder cannot be made for
// want of its parent, then make the missing ones on the way back down.
#include "files/FolderChain.h"

#include <cerrno>
#include <string>
#include <vector>

#include "files/HostText.h"
#include "platform/OS.h"

namespace Kelvo {
namespace {

// Cuts after the last "\" that is not the final character: C:\Samples\Kits\ gives C:\Samples\ .
bool ToParentFolder(std::string* text) {
  size_t end = text->size();
  if (end > 0 && (*text)[end - 1] == '\\') --end;
  while (end > 0 && (*text)[end - 1] != '\\') --end;
  if (end == 0) return false;
  text->resize(end);
  return true;
}

}  // namespace

bool MakeFolderChain(const char* folder) {
  HostText bounded;
  if (!bounded.Assign(folder)) return false;
  std::string level(bounded.Get());
  std::vector<std::string> missing;  // innermost first
  while (!OS::CreateDirectoryA(level.c_str())) {
    // Only a missing parent is worth the climb; every other failure stays a failure, and so
    // does an existing folder.
    if (errno != ENOENT) return false;
    missing.push_back(level);
    if (!ToParentFolder(&level)) return false;
  }
  for (auto below = missing.rbegin(); below != missing.rend(); ++below) {
    if (!OS::CreateDirectoryA(below->c_str())) return false;
  }
  return true;
}

}  // namespace Kelvo
