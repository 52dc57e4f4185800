// Directory cursors: the shared state of every cursor kind (kind filter, pattern list, the chain
// of nested cursors through which one cursor walks a tree) and the host cursor.
#pragma once

#include <cstdint>

#include "kelvo/Export.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class FileRef;
// How one cursor kind steps through its folder; known only inside the library.
struct CursorKind;
// Where a walk notes the folders it could not read; known only inside the library.
class WalkFailures;

// One node of the chain of nested cursors; owns its cursor, its text and the deeper nodes.
struct KELVO_API FileRefList {
  FileRefList(FileRef* ref, const char* subDir);
  ~FileRefList();
  FileRefList(const FileRefList&) = delete;
  FileRefList& operator=(const FileRefList&) = delete;

  FileRef* m_ref;
  FileRefList* m_next;
  char* m_subDir;  // the folder's name relative to the one above, with its trailing "/"
};

enum : int { kFindDirs = 0x1, kFindFiles = 0x2, kFindRecursive = 0x4 };

// A directory cursor, as FString::FindFirst hands it out, positioned on its first entry.
// Owned by the caller: the FindNext that answers false destroys the cursor itself; a caller that
// stops early deletes it. Not shared between threads; never copied.
class KELVO_API FileRef {
 public:
  // Takes ownership of `folder` (a malloc'd text). `patterns` is not owned and must outlive
  // the cursor.
  FileRef(char* folder, int kind, const char* patterns);
  virtual ~FileRef();
  FileRef(const FileRef&) = delete;
  FileRef& operator=(const FileRef&) = delete;

  // Fills `record` with the next matching entry and answers true; at the end destroys the
  // cursor and answers false. Pass the same record on every call, as the last call left it.
  virtual bool FindNext(FStat* record) = 0;

  bool FindDirs() const { return (m_kind & kFindDirs) != 0; }
  bool FindFiles() const { return (m_kind & kFindFiles) != 0; }
  // The kind filter and the pattern list; clears `attrib` of "./", "../" and empty names.
  bool Matches(FStat* record);

  // Replaces `name` by its path relative to the top cursor's folder. A path that would not
  // fit `name` is refused whole: `name` is left empty and `attrib` 0, so the walk does not
  // descend into it either.
  void BuildCompletePath(FStat* record);

  // Where this cursor and the ones it nests note each folder they cannot read (the library's
  // scan sets it); null, the default, notes nothing.
  void ReportFailuresTo(WalkFailures* failures) { m_failures = failures; }

 protected:
  // Appends `ref` at the deep end of the chain, which takes ownership of it (and of the chain
  // `ref` carries). False when no node can be had; `ref` is then deleted.
  bool PushFileRef(FileRef* ref, const char* subDir);
  bool PopFileRef();
  // The innermost cursor: the deepest node's, or this one when the chain is empty.
  FileRef* GetCurrent();

  // The enumeration loop every cursor kind shares (descent, raw step, end of a folder), run on
  // the top cursor with the steps of its kind. Answers true with the next matching entry; at
  // the end it destroys the cursor and answers false.
  bool StepEnumeration(FStat* record, const CursorKind& kind);

  const char* m_patterns;
  int32_t m_kind;
  bool m_open;
  FileRefList* m_nested;
  char* m_folder;
  WalkFailures* m_failures = nullptr;
};

// Cursor over one host folder, through the host's find functions.
class KELVO_API OSFileRef : public FileRef {
 public:
  OSFileRef(char* folder, long handle, int kind, const char* patterns);
  ~OSFileRef() override;

  long GetHandle() const { return m_handle; }
  bool FindNext(FStat* record) override;

 private:
  long m_handle;
};

}  // namespace Kelvo
