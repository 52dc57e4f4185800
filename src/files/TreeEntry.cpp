// Entry paths of walked trees, and the checks that keep them inside the walked folder.
#include "files/TreeEntry.h"

#include <cstring>

#include "files/HostText.h"

namespace Kelvo {

bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of("\\/") == std::string_view::npos;
}

bool StaysInside(const FString& folder, const FString& entry) {
  const Rendering base = TakeRendering(folder.GetPath_OS(false, false));
  const Rendering text = TakeRendering(entry.GetPath_OS(true, true));
  if (!base || !text) return false;
  const size_t baseLength = std::strlen(base.get());
  if (std::strncmp(text.get(), base.get(), baseLength) != 0) return false;
  std::string_view rest(text.get() + baseLength);
  if (rest.empty()) return false;
  // A folder's text ends with its separator; that one closes the last name.
  if (rest.back() == '\\') rest.remove_suffix(1);
  for (;;) {
    const size_t separator = rest.find('\\');
    if (!IsPlainName(rest.substr(0, separator))) return false;
    if (separator == std::string_view::npos) return true;
    rest.remove_prefix(separator + 1);
  }
}

bool EntryBelow(const FString& folder, const FStat& record, FString* out) {
  if (folder.isFile()) return false;
  const size_t length = strnlen(record.name, sizeof record.name);
  if (length == sizeof record.name || std::memchr(record.name, '\\', length) != nullptr) {
    return false;
  }
  *out = folder;
  out->AppendFStat(record, true);
  return StaysInside(folder, *out);
}

}  // namespace Kelvo
