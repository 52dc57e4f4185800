// The enumeration loop every cursor kind shares: descent into the folder found last, the raw
// step of the innermost cursor, and the end of a folder. The kinds differ only in their steps.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/EntryText.h"
#include "cursor/CursorKind.h"
#include "cursor/FirstMatch.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"
#include "platform/Text.h"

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

// The subfolder's path must render as exactly the folder text plus the component, and be a path
// of the cursors' own kind. A folder text the path value cannot hold, or a name the syntax
// would read as something else (a backslash, a macro, a drive), would otherwise list some other
// folder.
bool NamesSubfolder(const FString& path, const char* folderText, const Component& component,
                    bool samplerPaths) {
  const size_t folderLength = std::strlen(folderText);
  if (folderLength == 0 || component.length < 2) return false;
  const size_t stem = component.length - 1;  // without the "/"
  if (component.text[stem] != '/') return false;
  if (std::memchr(component.text, '\\', component.length) != nullptr) return false;
  if (path.IsDruxPath() != samplerPaths) return false;

  Rendering rendering(samplerPaths ? path.GetPath(false, false) : path.GetPath_OS(false, false),
                      &std::free);
  if (!rendering) return false;
  // The folder text, the component's name, then the folder text's own closing separator.
  const char* text = rendering.get();
  auto same = [samplerPaths](const char* a, const char* b, size_t n) {
    return samplerPaths ? EqualNoCase(a, b, n) : std::strncmp(a, b, n) == 0;
  };
  return std::strlen(text) == folderLength + stem + 1 && same(text, folderText, folderLength) &&
         same(text + folderLength, component.text, stem) &&
         same(text + folderLength + stem, folderText + folderLength - 1, 1);
}

// The cursor for the folder `record` names inside the folder `folderText`, on its first
// matching entry, or null with the record cleared. `component` receives the folder's name
// relative to `folderText`: an entry of the top cursor is that already (a sampler disc's root
// listed as A/VOLUME/ ...), a nested one has been completed and keeps only its last part.
// A folder that cannot be read, or whose name cannot be followed, goes to `failures`.
FileRef* OpenSubfolder(const CursorKind& kind, const char* folderText, bool fromTop, FStat* record,
                       int kindBits, const char* patterns, WalkFailures* failures,
                       Component* component) {
  FString path;
  kind.parseFolder(path, folderText);
  *component = ComponentOf(record->name, !fromTop);
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, component->text, component->length);
  path.AppendFStat(*record, true);
  std::memset(record->name, 0, sizeof record->name);

  FileRef* nested = nullptr;
  if (NamesSubfolder(path, folderText, *component, kind.samplerPaths)) {
    nested = kind.openSubfolder(path, record, kindBits, patterns, failures);
    if (nested != nullptr) nested = FirstMatch(nested, record, failures);
  } else if (failures != nullptr) {
    failures->Add(folderText, component->text, WalkFailure::kUnwalkable);
  }
  if (nested == nullptr) ClearEntry(record);
  return nested;
}

}  // namespace

bool FileRef::StepEnumeration(FStat* record, const CursorKind& kind) {
  for (;;) {
    FileRef* current = GetCurrent();
    if ((m_kind & kFindRecursive) && record->IsDir()) {
      Component component;
      FileRef* nested = OpenSubfolder(kind, current->m_folder, current == this, record, m_kind,
                                      m_patterns, m_failures, &component);
      if (nested != nullptr && !PushFileRef(nested, component.text)) {
        if (m_failures != nullptr) {
          m_failures->Add(current->m_folder, component.text, WalkFailure::kNoMemory);
        }
        ClearEntry(record);
      }
    } else if (!kind.rawStep(current, record)) {
      ClearEntry(record);
      if (!(m_kind & kFindRecursive) || !PopFileRef()) {
        delete this;
        return false;
      }
    }
    if (Matches(record)) return true;
  }
}

}  // namespace Kelvo
