// The mounted disc's snapshot: one listing per folder, each child checked to come back whole
// when its path is parsed, so that no name on the disc can point anywhere else.
#include "MountTree.h"

#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/File.h>

#include "OwnedText.h"

namespace KelvoTool {

namespace {

constexpr int kVolumeDepth = 2;  // folders below the drive: partition, volume

std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Whether `child` names exactly `name` inside `parent`: same drive and folders, plus the one
// folder or the file `name`. A name that the parser folds ("..") or rewrites (a macro token)
// fails here.
bool NamesChild(const Kelvo::FString& parent, const Kelvo::FString& child, const std::string& name,
                bool folder) {
  if (!child.IsDruxPath() || Text(child.GetDrive()) != Text(parent.GetDrive())) return false;
  const long folders = parent.GetDirCount() + (folder ? 1 : 0);
  if (child.GetDirCount() != folders) return false;
  for (long i = 0; i < parent.GetDirCount(); ++i) {
    if (Text(child.GetDirectory(int(i))) != Text(parent.GetDirectory(int(i)))) return false;
  }
  if (folder) return !child.isFile() && Text(child.GetDirectory(int(folders - 1))) == name;
  if (!child.isFile()) return false;
  std::string file = Text(child.GetFile());
  if (child.hasExtension()) file += "." + Text(child.GetExtension());
  return file == name;
}

// The bytes a reader of `path` gets: the size in its directory entry. -1 when it cannot be
// opened.
int64_t OpenedSize(const Kelvo::FString& path) {
  Kelvo::File* file = path.Open("rb");
  if (file == nullptr) return -1;
  const long size = file->Seek(0, 2);
  file->Close();
  return size;
}

}  // namespace

bool IsHostName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void MountTree::Build(const Kelvo::FString& root, std::vector<std::string>* leftOut) {
  m_nodes.clear();
  AddFolder("/", root, int(root.GetDirCount()), leftOut);
}

void MountTree::AddFolder(const std::string& mountPath, const Kelvo::FString& folder, int depth,
                          std::vector<std::string>* leftOut) {
  MountNode& node = m_nodes[mountPath];
  node.folder = true;
  node.libraryPath = TakeText(folder.GetPath(true, true));
  const std::string prefix = mountPath == "/" ? "/" : mountPath + "/";
  const bool listsFolders = depth < kVolumeDepth;
  // Children are gathered first: the listing's cursor stays open while it runs.
  std::vector<std::string> names;
  {
    Kelvo::FStat record;
    Kelvo::FScan scan(folder, &record, listsFolders ? 0x1 : 0x2, "*");
    while (Kelvo::FStat* entry = scan.Next()) {
      std::string name = entry->name;
      if (listsFolders && !name.empty() && name.back() == '/') name.pop_back();
      names.push_back(name);
    }
  }
  for (const std::string& name : names) {
    const std::string place = prefix + name;
    Kelvo::FString child((node.libraryPath + name + (listsFolders ? "/" : "")).c_str());
    if (!IsHostName(name) || !NamesChild(folder, child, name, listsFolders)) {
      leftOut->push_back(place + (listsFolders ? " (no folder can have this name)"
                                               : " (no file can have this name)"));
      continue;
    }
    if (m_nodes.count(place) != 0) {
      leftOut->push_back(place + " (a second entry of this name)");
      continue;
    }
    // The parent's node stays where it is: std::map does not move its elements.
    node.children.push_back(name);
    if (listsFolders) {
      AddFolder(place, child, depth + 1, leftOut);
    } else {
      MountNode& file = m_nodes[place];
      file.libraryPath = TakeText(child.GetPath(true, true));
      file.size = OpenedSize(child);
    }
  }
}

const MountNode* MountTree::Find(const std::string& mountPath) const {
  const auto found = m_nodes.find(mountPath);
  return found != m_nodes.end() ? &found->second : nullptr;
}

std::vector<std::string> MountTree::Paths() const {
  std::vector<std::string> paths;
  for (const auto& entry : m_nodes) paths.push_back(entry.first);
  return paths;
}

}  // namespace KelvoTool
