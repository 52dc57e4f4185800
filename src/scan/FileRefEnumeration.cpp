// The enumeration loop every cursor kind shares: descent into the folder found last, the raw
// step of the innermost cursor, and the end of a folder. The kinds differ only in their steps.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/CursorKind.h"
#include "common/EntryText.h"
#include "kelvo/FString.h"
#include "kelvo/FileRef.h"

namespace Kelvo {

namespace {

using Rendering = std::unique_ptr<char, decltype(&std::free)>;

// The last component of a (possibly relative) folder name, its trailing "/" included:
// Kits/Drums/ gives Drums/.
std::string LastComponent(const char* name) {
  const size_t length = strnlen(name, kFStatNameSize - 1);
  size_t start = 0;
  for (size_t i = 0; i + 1 < length; ++i) {
    if (name[i] == '/') start = i + 1;
  }
  return std::string(name + start, length - start);
}

// The subfolder's path must render as exactly the folder text plus the component, and be a path
// of the cursors' own kind. A folder text the path value cannot hold, or a name the syntax
// would read as something else (a backslash, a macro, a drive), would otherwise list some other
// folder.
bool NamesSubfolder(const FString& path, const char* folderText, const std::string& component,
                    bool samplerPaths) {
  const size_t folderLength = std::strlen(folderText);
  if (folderLength == 0 || component.size() < 2 || component.back() != '/') return false;
  if (component.find('\\') != std::string::npos) return false;
  if (path.IsDruxPath() != samplerPaths) return false;

  std::string expected(folderText, folderLength);
  expected.append(component, 0, component.size() - 1);
  expected.push_back(folderText[folderLength - 1]);

  Rendering rendering(samplerPaths ? path.GetPath(false, false) : path.GetPath_OS(false, false),
                      &std::free);
  if (!rendering) return false;
  return samplerPaths ? strcasecmp(rendering.get(), expected.c_str()) == 0
                      : std::strcmp(rendering.get(), expected.c_str()) == 0;
}

// The cursor for the folder `record` names inside the folder `folderText`, on its first
// matching entry, or null with the record cleared. `component` receives the folder's name
// relative to `folderText`: an entry of the top cursor is that already (a sampler disc's root
// listed as A/VOLUME/ ...), a nested one has been completed and keeps only its last part.
FileRef* OpenSubfolder(const CursorKind& kind, const char* folderText, bool fromTop, FStat* record,
                       int kindBits, const char* patterns, std::string* component) {
  FString path;
  kind.parseFolder(path, folderText);
  *component = fromTop ? std::string(record->name, strnlen(record->name, kFStatNameSize - 1))
                       : LastComponent(record->name);
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, component->c_str(), component->size());
  path.AppendFStat(*record, true);
  std::memset(record->name, 0, sizeof record->name);

  FileRef* nested = nullptr;
  if (NamesSubfolder(path, folderText, *component, kind.samplerPaths)) {
    nested = path.FindFirst(record, kindBits, patterns, true);
  }
  if (nested == nullptr) ClearEntry(record);
  return nested;
}

}  // namespace

bool FileRef::StepEnumeration(FStat* record, const CursorKind& kind) {
  for (;;) {
    FileRef* current = GetCurrent();
    if ((m_kind & kFindRecursive) && record->IsDir()) {
      std::string component;
      FileRef* nested = OpenSubfolder(kind, current->m_folder, current == this, record, m_kind,
                                      m_patterns, &component);
      if (nested != nullptr && !PushFileRef(nested, component.c_str())) ClearEntry(record);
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
