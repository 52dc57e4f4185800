// Directory cursors: the shared state of every cursor kind (kind filter, pattern list, the chain
// of nested cursors through which one cursor walks a tree) and the host cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kelvo/Export.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class FileRef;
class FString;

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

 protected:
  // Appends `ref` at the deep end of the chain, which takes ownership of it (and of the chain
  // `ref` carries). False when no node can be had; `ref` is then deleted.
  bool PushFileRef(FileRef* ref, const char* subDir);
  bool PopFileRef();
  // Inline: the enumeration asks for it at every step.
  FileRef* GetCurrent() { return m_deepest != nullptr ? m_deepest->m_ref : this; }

  // The enumeration loop every cursor kind shares (descent, raw step, end of a folder), run on
  // the top cursor. Answers true with the next matching entry; at the end it destroys the
  // cursor and answers false.
  bool StepEnumeration(FStat* record);

  const char* m_patterns;
  int32_t m_kind;
  bool m_open;
  FileRefList* m_nested;
  char* m_folder;

 private:
  // The next raw entry of this cursor's own folder into `record`; false at its end.
  virtual bool RawStep(FStat* record) = 0;
  // Parses this kind's folder text (host syntax or internal syntax) into `path`.
  virtual void ParseFolder(FString& path, const char* folderText) const = 0;
  // Releases this cursor's own enumeration resource and clears m_open.
  virtual void ReleaseEnumeration() = 0;
  // Whether this cursor's entries are already paths below its folder (a sampler disc's root
  // listed as A/VOLUME/ ...), so that a descent follows the whole name, not its last part.
  virtual bool ReportsPaths() const { return false; }

  // The descent of StepEnumeration into the folder `record` names: the folder's first entry
  // and a pushed cursor, or a cleared entry when it cannot be listed. Out of line, so the
  // common step does not pay for its frame.
  void DescendInto(FStat* record);

  // Whether some element of the list accepts every name, as "*" and "*.*" do.
  static bool MatchesEveryName(const char* patterns);

  // Appends the texts of `node` and the nodes after it to the cached prefix; false when no
  // buffer for it can be had.
  bool AppendToPrefix(const FileRefList* node);

  // The chain's subDir texts joined, kept in step with every push and pop, so an entry's
  // complete path is one copy. m_prefixLength is the joined length even past the buffer's
  // kFStatNameSize bytes (only a prefix that fits is ever copied); m_unnamedNodes counts nodes
  // without a text, whose entries are refused.
  std::unique_ptr<char[]> m_prefix;
  size_t m_prefixLength;
  int m_unnamedNodes;
  FileRefList* m_deepest;   // the chain's last node, null while it is empty
  bool m_matchesEveryName;  // a pattern element accepts every name: the list need not be read
};

// Cursor over one host folder, through the host's find functions.
class KELVO_API OSFileRef : public FileRef {
 public:
  OSFileRef(char* folder, long handle, int kind, const char* patterns);
  ~OSFileRef() override;

  long GetHandle() const { return m_handle; }
  bool FindNext(FStat* record) override;

 private:
  bool RawStep(FStat* record) override;
  void ParseFolder(FString& path, const char* folderText) const override;
  void ReleaseEnumeration() override;

  long m_handle;
};

}  // namespace Kelvo
