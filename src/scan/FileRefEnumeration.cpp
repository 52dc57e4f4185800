// The enumeration loop every cursor kind shares: descent into the folder found last, the raw
// step of the innermost cursor, and the end of a folder. The kinds differ only in the hooks.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "platform/Text.h"
#include "scan/EntryText.h"

namespace Kelvo {

namespace {

using Rendering = std::unique_ptr<char, decltype(&std::free)>;

// A folder name to descend into, with its trailing "/": at most kFStatNameSize - 1 characters.
struct Component {
  char text[kFStatNameSize];
  size_t length;
};

// `name` whole, or with `lastOnly` the last component of that (possibly relative) folder name,
// its trailing "/" included: Kits/Drums/ gives Drums/.
Component ComponentOf(const char* name, bool lastOnly) {
  const size_t length = strnlen(name, kFStatNameSize - 1);
  size_t start = 0;
  for (size_t i = 0; lastOnly && i + 1 < length; ++i) {
    if (name[i] == '/') start = i + 1;
  }
  Component component;
  component.length = length - start;
  std::memcpy(component.text, name + start, component.length);
  component.text[component.length] = '\0';
  return component;
}

// The subfolder's path must render as exactly the folder text plus the component. A folder
// text the path value cannot hold, or a name the syntax would read as something else (a
// backslash, a macro, a drive), would otherwise list some other folder.
bool NamesSubfolder(const FString& path, const char* folderText, const Component& component) {
  const size_t folderLength = std::strlen(folderText);
  const size_t stem = component.length - 1;  // without the "/"
  if (folderLength == 0 || component.length < 2 || component.text[stem] != '/') return false;
  if (std::memchr(component.text, '\\', component.length) != nullptr) return false;

  const bool sampler = path.IsDruxPath();
  Rendering rendering(sampler ? path.GetPath(false, false) : path.GetPath_OS(false, false),
                      &std::free);
  if (!rendering) return false;
  // The folder text, the component's name, then the folder text's own closing separator.
  const char* text = rendering.get();
  auto same = [sampler](const char* a, const char* b, size_t n) {
    return sampler ? EqualNoCase(a, b, n) : std::strncmp(a, b, n) == 0;
  };
  return std::strlen(text) == folderLength + stem + 1 && same(text, folderText, folderLength) &&
         same(text + folderLength, component.text, stem) &&
         same(text + folderLength + stem, folderText + folderLength - 1, 1);
}

}  // namespace

__attribute__((noinline)) void FileRef::DescendInto(FStat* record) {
  FileRef* current = GetCurrent();
  FString path;
  current->ParseFolder(path, current->m_folder);
  // Only a top cursor reports paths: every nested path value lists one level again.
  const Component component = ComponentOf(record->name, !current->ReportsPaths());
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, component.text, component.length);
  path.AppendFStat(*record, true);
  std::memset(record->name, 0, sizeof record->name);

  FileRef* nested = nullptr;
  if (NamesSubfolder(path, current->m_folder, component)) {
    nested = path.FindFirst(record, m_kind, m_patterns, true);
  }
  if (nested == nullptr || !PushFileRef(nested, component.text)) ClearEntry(record);
}

bool FileRef::StepEnumeration(FStat* record) {
  for (;;) {
    if ((m_kind & kFindRecursive) && record->IsDir()) {
      DescendInto(record);
    } else if (!GetCurrent()->RawStep(record)) {
      ClearEntry(record);
      if (!(m_kind & kFindRecursive) || !PopFileRef()) {
        ReleaseEnumeration();
        delete this;
        return false;
      }
    }
    if (Matches(record)) return true;
  }
}

}  // namespace Kelvo
