// What the enumeration loop that every cursor kind shares needs to know of one kind: how its
// cursors take a raw step, how its folder texts are read back into path values, and how a
// cursor of its kind opens on a subfolder.
#pragma once

#include "common/WalkFailures.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class FileRef;
class FString;

struct CursorKind {
  // The next raw entry of `cursor`'s own folder into `record`; false at its end. `cursor` is
  // always of this kind: a descent pushes only cursors made for paths of this kind.
  bool (*rawStep)(FileRef* cursor, FStat* record);
  // Parses a folder text as cursors of this kind hold it (host or internal syntax).
  void (*parseFolder)(FString& path, const char* folderText);
  // A new cursor on the subfolder `path` (a path of this kind) that a walk found, on its first
  // raw entry in `record`; null when it holds nothing or cannot be listed (noted in `failures`).
  FileRef* (*openSubfolder)(const FString& path, FStat* record, int kind, const char* patterns,
                            WalkFailures* failures);
  // Whether this kind lists sampler paths; a subfolder's path must be one exactly then.
  bool samplerPaths;
};

}  // namespace Kelvo
