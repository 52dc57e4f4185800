// The enumeration loop every cursor kind shares: descent into the folder found last, the raw
// step of the innermost cursor, and the end of a folder. The kinds differ only in the hooks.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// The subfolder's path must render as exactly the folder text plus the component. A folder
// text the path value cannot hold, or a name the syntax would read as something else (a
// backslash, a macro, a drive), would otherwise list some other folder.
bool NamesSubfolder(const FString& path, const char* folderText, const std::string& component) {
  const size_t folderLength = std::strlen(folderText);
  if (folderLength == 0 || component.size() < 2 || component.back() != '/') return false;
  if (component.find('\\') != std::string::npos) return false;

  std::string expected(folderText, folderLength);
  expected.append(component, 0, component.size() - 1);
  expected.push_back(folderText[folderLength - 1]);

  const bool sampler = path.IsDruxPath();
  Rendering rendering(sampler ? path.GetPath(false, false) : path.GetPath_OS(false, false),
                      &std::free);
  if (!rendering) return false;
  return sampler ? strcasecmp(rendering.get(), expected.c_str()) == 0
                 : std::strcmp(rendering.get(), expected.c_str()) == 0;
}

}  // namespace

__attribute__((noinline)) void FileRef::DescendInto(FStat* record) {
  FileRef* current = GetCurrent();
  FString path;
  current->ParseFolder(path, current->m_folder);
  // Only a top cursor reports paths: every nested path value lists one level again.
  const std::string component =
      current->ReportsPaths() ? std::string(record->name, strnlen(record->name, kFStatNameSize - 1))
                              : LastComponent(record->name);
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, component.c_str(), component.size());
  path.AppendFStat(*record, true);
  std::memset(record->name, 0, sizeof record->name);

  FileRef* nested = nullptr;
  if (NamesSubfolder(path, current->m_folder, component)) {
    nested = path.FindFirst(record, m_kind, m_patterns, true);
  }
  if (nested == nullptr || !PushFileRef(nested, component.c_str())) ClearEntry(record);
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
