// The mounted disc's snapshot: one listing per folder, each child checked to come back whole
// when its path is parsed, so that no name on the disc can point anywhere else.
#include "MountTree.h"

#include <kelvo/FSDrux.h>
#include <kelvo/FScan.h>
#include <kelvo/FStat.h>
#include <kelvo/File.h>
#include <kelvo/VInfo.h>

#include <utility>

#include "OwnedText.h"
#include "SamplerPlace.h"

namespace KelvoTool {

namespace {

constexpr int kVolumeDepth = 2;  // folders below the drive: partition, volume

// The mount path of the entry `name` in the folder at `folder`.
std::string PlaceOf(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "/" : folder + "/") + name;
}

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

// What the library lists in `folder` with `kind`; the cursor stays open while it runs, so it
// is gathered before anything else is listed.
struct Listing {
  std::vector<std::string> names;
  // The folders it could not read, relative to `folder` ("" for itself), with the reasons.
  std::vector<std::pair<std::string, std::string>> unread;
};

Listing ListNames(const Kelvo::FString& folder, int kind, bool flattened) {
  Listing listing;
  Kelvo::FStat record;
  Kelvo::FScan scan(folder, &record, kind, "*");
  // Every path value built resets the switch, so it is set right before the first step.
  if (flattened) Kelvo::FString::IgnoreDruxPartitions();
  while (Kelvo::FStat* entry = scan.Next()) listing.names.push_back(entry->name);
  for (int i = 0; i < scan.FailureCount(); ++i) {
    listing.unread.emplace_back(scan.FailedFolder(i), scan.FailureReason(i));
  }
  if (scan.Failed() && listing.unread.empty()) listing.unread.emplace_back("", "cannot list");
  return listing;
}

// The volumes of partition `partition` of the disc of `folder` that its listing does not
// report: one without a name, and (unless `flattened`, where they come as PARTITION/NAME/)
// one named "." or "..", which a listing takes for itself or its parent. Each goes to
// `leftOut` with its place under the mount folder `mountPath`.
void LeaveOutUnlisted(const Kelvo::FString& folder, int partition, bool flattened,
                      const std::string& mountPath, std::vector<std::string>* leftOut) {
  Kelvo::VInfo* disc = SamplerDisc(folder);
  const Kelvo::FSDruxPart* header =
      disc != nullptr && partition >= 0 && partition < disc->GetNumDruxPartitions()
          ? disc->GetPartition(partition)
          : nullptr;
  if (header == nullptr) return;
  // The last table entry is never searched, so it is never listed either.
  for (int slot = 0; slot < Kelvo::kDruxVolumeSlots - 1; ++slot) {
    const Kelvo::FSDruxPartEntry volume = header->Volume(slot);
    if (!volume.InUse()) continue;
    const std::string name = DiscName(volume.Name());
    if (name.empty()) {
      leftOut->push_back(PlaceOf(mountPath, "") + " (table entry " + std::to_string(slot) +
                         ": a volume without a name)");
    } else if (!flattened && (name == "." || name == "..")) {
      leftOut->push_back(PlaceOf(mountPath, name) + " (no folder can have this name)");
    }
  }
}

}  // namespace

bool IsHostName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

void MountTree::Build(const Kelvo::FString& root, bool ignorePartitions,
                      std::vector<std::string>* leftOut) {
  m_nodes.clear();
  // A drive without a sampler disc (one taken out under the mount) shows an empty root: no
  // disc is there to be unreadable.
  Kelvo::VInfo* disc = SamplerDisc(root);
  if (disc == nullptr || !disc->IsDrux() || !disc->IsPresent()) {
    MountNode& node = m_nodes["/"];
    node.folder = true;
    node.libraryPath = TakeText(root.GetPath(true, true));
    return;
  }
  if (ignorePartitions && root.GetDirCount() == 0) {
    AddVolumesOfAllPartitions(root, leftOut);
  } else {
    AddFolder("/", root, int(root.GetDirCount()), leftOut);
  }
}

void MountTree::AddVolumesOfAllPartitions(const Kelvo::FString& disc,
                                          std::vector<std::string>* leftOut) {
  MountNode& root = m_nodes["/"];
  root.folder = true;
  root.libraryPath = TakeText(disc.GetPath(true, true));
  for (int partition = 0; partition < Kelvo::kDruxMaxPartitions; ++partition) {
    LeaveOutUnlisted(disc, partition, true, "/", leftOut);
  }
  const Listing listing = ListNames(disc, 0x1, true);
  // The volumes after a partition that cannot be read are missing from the one root folder.
  for (const auto& unread : listing.unread) MarkUnreadable("/", unread.second, leftOut);
  // Volumes of one name in several partitions share the root: they are numbered across the
  // disc by the rule the library numbers them by within a partition (NAME, NAME~2, ...).
  std::map<std::string, int> holders;
  for (const std::string& entry : listing.names) {
    // Each entry is PARTITION/VOLUME/; the partition folder holds the volume.
    const size_t slash = entry.find('/');
    const std::string partitionName = entry.substr(0, slash);
    std::string volume = slash != std::string::npos ? entry.substr(slash + 1) : std::string();
    if (!volume.empty() && volume.back() == '/') volume.pop_back();
    const Kelvo::FString partition((root.libraryPath + partitionName + "/").c_str());
    if (!NamesChild(disc, partition, partitionName, true)) {
      leftOut->push_back("/" + entry + " (no folder can have this name)");
      continue;
    }
    const Kelvo::FString child((root.libraryPath + partitionName + "/" + volume + "/").c_str());
    size_t baseLength = 0;
    Kelvo::DruxNameOrdinal(volume.c_str(), &baseLength);
    const std::string base = volume.substr(0, baseLength);
    const int ordinal = ++holders[base];
    const std::string shown =
        ordinal == 1 ? base : base + Kelvo::kDruxRepeatMark + std::to_string(ordinal);
    if (Admit("/", shown, volume, partition, child, true, leftOut)) {
      AddFolder(PlaceOf("/", shown), child, kVolumeDepth, leftOut);
    }
  }
}

void MountTree::AddFolder(const std::string& mountPath, const Kelvo::FString& folder, int depth,
                          std::vector<std::string>* leftOut) {
  MountNode& node = m_nodes[mountPath];
  node.folder = true;
  node.libraryPath = TakeText(folder.GetPath(true, true));
  const bool listsFolders = depth < kVolumeDepth;
  if (depth == kVolumeDepth - 1) {
    LeaveOutUnlisted(folder, Text(folder.GetDirectory(0))[0] - 'A', false, mountPath, leftOut);
  }
  const Listing listing = ListNames(folder, listsFolders ? 0x1 : 0x2, false);
  for (std::string name : listing.names) {
    if (listsFolders && !name.empty() && name.back() == '/') name.pop_back();
    // The parent's node stays where it is: std::map does not move its elements.
    const Kelvo::FString child((node.libraryPath + name + (listsFolders ? "/" : "")).c_str());
    if (!Admit(mountPath, name, name, folder, child, listsFolders, leftOut)) continue;
    if (listsFolders) {
      AddFolder(PlaceOf(mountPath, name), child, depth + 1, leftOut);
    } else {
      MountNode& file = m_nodes[PlaceOf(mountPath, name)];
      file.libraryPath = TakeText(child.GetPath(true, true));
      file.size = OpenedSize(child);
    }
  }
  // The folder itself, or one that its listing broke off at (a partition whose header cannot
  // be read): shown, so that listing it fails rather than passing for empty.
  for (const auto& unread : listing.unread) {
    std::string name = unread.first;
    if (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) {
      MarkUnreadable(mountPath, unread.second, leftOut);
      continue;
    }
    const std::string place = PlaceOf(mountPath, name);
    if (!listsFolders || !IsHostName(name) || name.find('/') != std::string::npos) {
      MarkUnreadable(mountPath, unread.second, leftOut);
    } else if (m_nodes.count(place) == 0) {
      m_nodes[mountPath].children.push_back(name);
      MountNode& missing = m_nodes[place];
      missing.folder = true;
      missing.libraryPath = m_nodes[mountPath].libraryPath + name + "/";
      MarkUnreadable(place, unread.second, leftOut);
    } else {
      MarkUnreadable(place, unread.second, leftOut);
    }
  }
}

void MountTree::MarkUnreadable(const std::string& mountPath, const std::string& reason,
                               std::vector<std::string>* leftOut) {
  MountNode& node = m_nodes[mountPath];
  node.folder = true;
  if (!node.unreadable.empty()) return;
  node.unreadable = reason;
  leftOut->push_back((mountPath == "/" ? mountPath : mountPath + "/") +
                     " (what it holds: " + reason + ")");
}

bool MountTree::Admit(const std::string& parentPath, const std::string& name,
                      const std::string& listed, const Kelvo::FString& parent,
                      const Kelvo::FString& child, bool folder, std::vector<std::string>* leftOut) {
  const std::string place = PlaceOf(parentPath, name);
  if (!IsHostName(name) || !NamesChild(parent, child, listed, folder)) {
    leftOut->push_back(
        place + (folder ? " (no folder can have this name)" : " (no file can have this name)"));
    return false;
  }
  if (m_nodes.count(place) != 0) {
    leftOut->push_back(place + " (a second entry of this name)");
    return false;
  }
  m_nodes[parentPath].children.push_back(name);
  return true;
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
