// A host file written whole before it takes its name: until Commit it has no name of its own
// where the host allows (else a hidden temporary name beside the target), so no reader, crash
// or kill ever leaves a partial file under the target's name, and a replaced file stays whole
// until its replacement is complete.
#pragma once

#include <cstddef>

#include "kelvo/Export.h"

namespace Kelvo {

class FString;

// Made by Begin (the caller owns it and ends it with delete); not copied; not shared between
// threads. Deleting it without a successful Commit removes what was written and leaves the
// target as it was.
class KELVO_API FPendingFile {
 public:
  // Starts the file that the host path `target` names. With `replace` an existing file of that
  // name is replaced at Commit (and keeps its permission bits), without it Begin refuses it.
  // Null when the target is a sampler path, a folder path or a folder, a read-only file, or lies
  // in a missing or read-only folder. Starting a file also removes, in its folder, the
  // temporaries of writers that no longer run.
  static FPendingFile* Begin(const FString& target, bool replace);
  ~FPendingFile();
  FPendingFile(const FPendingFile&) = delete;
  FPendingFile& operator=(const FPendingFile&) = delete;

  // Appends all `count` bytes; false when they could not all be written, after which Commit
  // fails.
  bool Write(const void* data, size_t count);
  // Gives the file the target's name. False when a write failed, when the file could not be
  // completed, or (begun without `replace`) when an entry of that name appeared meanwhile; the
  // target is then as it was. Call it once.
  bool Commit();

  // Whether `name` (a name in a folder, without its path) is of the shape the library gives its
  // temporaries, ".kelvo-" and 16 hexadecimal digits and ".part": applications that turn a
  // folder's contents into something else pass over them.
  static bool IsTemporaryName(const char* name);

 private:
  struct Writer;
  explicit FPendingFile(Writer* writer) : m_writer(writer) {}

  Writer* m_writer;
  bool m_failed = false;
};

}  // namespace Kelvo
