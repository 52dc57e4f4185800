// What a mounted sampler disc shows: a snapshot of its partitions, volumes and files taken
// through the library's listings, each entry under a name the host can hold and with the
// library path that opens it. Entries whose names no host folder can hold are left out.
#pragma once

#include <kelvo/FString.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KelvoTool {

struct MountNode {
  bool folder = false;
  int64_t size = 0;                   // a file's bytes, as reading it sees them
  std::string libraryPath;            // the sampler path that opens or lists it
  std::vector<std::string> children;  // a folder's entry names, in listing order
  std::string unreadable;  // why the library could not list all of the folder; "" when it could
};

class MountTree {
 public:
  // Takes the snapshot of the sampler folder `root` (a disc, a partition or a volume). With
  // `ignorePartitions` a disc's root holds the volumes of all its partitions, in the library's
  // listing of them, each under its own name; a name that comes again is numbered as the
  // library numbers repeated names (NAME~2, ...). `leftOut` receives the place of every entry
  // that cannot be shown. A folder the library cannot list, whole or from some point on (a
  // volume whose directory cannot be read, a partition whose header cannot be read), is
  // marked unreadable with the reason, and goes to `leftOut` too.
  void Build(const Kelvo::FString& root, bool ignorePartitions, std::vector<std::string>* leftOut);

  // The entry at `mountPath` ("/" for the root, "/A/KIT 1/KICK.S"), or null.
  const MountNode* Find(const std::string& mountPath) const;
  // Every path in the snapshot, folders before what they hold.
  std::vector<std::string> Paths() const;

 private:
  void AddFolder(const std::string& mountPath, const Kelvo::FString& folder, int depth,
                 std::vector<std::string>* leftOut);
  void AddVolumesOfAllPartitions(const Kelvo::FString& disc, std::vector<std::string>* leftOut);
  // Marks the folder at `mountPath` unreadable; `reason` as the library gives it.
  void MarkUnreadable(const std::string& mountPath, const std::string& reason,
                      std::vector<std::string>* leftOut);
  // Whether the entry `name` of the folder at `parentPath` (the library's `parent`, which
  // lists it as `listed`, at `child`) can be shown; if so it becomes a child of that folder,
  // else its place goes to `leftOut` with the reason.
  bool Admit(const std::string& parentPath, const std::string& name, const std::string& listed,
             const Kelvo::FString& parent, const Kelvo::FString& child, bool folder,
             std::vector<std::string>* leftOut);

  std::map<std::string, MountNode> m_nodes;
};

// Whether `name` can be one name in a host folder: not empty, not "." or "..", no "/" and
// no NUL.
bool IsHostName(const std::string& name);

}  // namespace KelvoTool
