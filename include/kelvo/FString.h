// The path value: one type that names files and folders on host drives and on sampler discs.
// A text in any accepted syntax is parsed at once into drive, folders, file name and extension;
// renderings build a fresh text on demand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kelvo/Export.h"
#include "kelvo/FStat.h"

namespace Kelvo {

class File;
class FileRef;
struct FSCopyInfo;
class FSystem;
class VInfo;
struct PathParts;

// Cut, copy and paste: the selection a path value keeps, and the callback that steers it with
// the item concerned (or null), the caller's value and a reason (see FCutCopyParams).
class FCutCopyParams;
using FCutCopyCallback = int (*)(const char* item, unsigned long userData, int reason);

// Path value. Not shared between threads: one thread uses a value at a time.
//
// Accepted syntaxes: internal (/C/Samples/Kick.wav), Windows (C:\Samples\Kick.wav), Mac
// (HD:Samples:Kick.wav) and the two sampler short forms (DA:VOLUME\KICK, DRUXD:A:VOLUME:KICK).
// Parsing never fails: an unusual text gives a defined, possibly odd, value. A text longer than
// the working buffers (511 characters for Set after macro expansion and conversion, 1023 for
// Set_OS) gives the empty path.
//
// Every text returned by GetPath, GetPath_OS and GetFile(bool) is allocated with malloc and
// belongs to the caller, who releases it with free. Accessor texts belong to the value and stay
// valid until it changes.
class KELVO_API FString {
 public:
  FString(const char* text = nullptr);
  FString(const FString& other);
  FString& operator=(const FString& other);
  virtual ~FString();

  // Releases every component; the value becomes the empty path.
  void Reset();

  // Replaces the value by the parse of `text` in any accepted syntax (macros expanded first).
  void Set(const char* text);
  // Replaces the value by the parse of a host-syntax text.
  void Set_OS(const char* text);

  // Internal syntax; null when the result would be empty. The caller frees the text.
  char* GetPath(bool withName, bool withExt) const;
  // Host syntax; never null (the empty path renders as "\"). The caller frees the text.
  char* GetPath_OS(bool withName, bool withExt) const;
  // The file name, with "." and the extension when asked; null when empty. The caller frees it.
  char* GetFile(bool withExt) const;

  const char* GetDrive() const { return m_driveName; }
  long GetDirCount() const { return m_dirCount; }
  // Folder `index` (0 is the outermost); null outside 0 .. GetDirCount() - 1.
  const char* GetDirectory(int index) const;
  const char* GetFile() const { return m_fileName; }
  const char* GetExtension() const { return m_extension; }
  bool isAbsolute() const { return m_driveName != nullptr; }
  bool isFile() const { return m_fileName != nullptr; }
  bool hasExtension() const { return m_extension != nullptr; }
  bool IsDruxPath() const { return (m_flags & kDruxPathFlag) != 0; }

  // Editing. None of these changes the sampler mark.
  void SetDrive(const char* drive);
  void SetFile(const char* name, bool splitExt);
  void SetExtension(const char* ext);
  void SetSubDir(const char* folders);
  void SetPath(const char* folders);
  bool SetParentDir();
  FString& operator+=(const char* text);
  FString& AppendFStat(const FStat& record, bool splitExt);
  bool IsWaveFile() const;
  bool IsAIFFFile() const;

  // Path macros: "#name#" in any path text is replaced by `replacement` before parsing, and
  // replacements are expanded again. The table keeps the caller's pointers; both texts must
  // stay alive while registered. An expansion that does not end, or outgrows 511 characters,
  // gives the empty path.
  static bool AddMacro(const char* name, const char* replacement);
  static bool RemMacro(const char* name);

  // Opens the named file: a host stream with the stdio `mode`, or a read-only sampler file.
  // The caller owns the result (File::Close or delete); null on failure.
  File* Open(const char* mode) const;

  // Status queries on the host rendering; sampler paths report failure.
  // With a null record, Stat allocates one that the caller deletes; on failure nothing is
  // allocated and a given record keeps its contents.
  FStat* Stat(FStat* record) const;
  bool Exists() const;
  FTime2 GetCreationTime() const;
  FTime2 GetAccessTime() const;
  FTime2 GetModificationTime() const;
  bool AccessRead() const;
  bool AccessWrite() const;
  bool AccessReadWrite() const;

  // Host file operations, on the host rendering; a sampler path changes nothing (Copy2 reads a
  // sampler file). Each answers false on failure and says what a failure leaves behind.
  //
  // Makes the file, or for a folder path the folder with any missing parents. With
  // `keepExisting` an existing file keeps its contents, without it the file is emptied. An
  // existing folder or a read-only file answers false.
  bool Create(bool keepExisting) const;
  // Removes the file, or the empty folder; with `recursive` a folder's whole tree is removed
  // first, links as links (never what they point to). Read-only files stay, with every folder
  // above them, and the answer is false.
  bool Delete(bool recursive) const;
  // Copies this file to the file `destination` names, or this folder's tree into the folder it
  // names (a file into a folder goes under its own name); a sampler file copies to a host
  // file. A missing destination folder is made, and stays when the copy then fails. `info` may
  // be null (no callback, flags 0). A file copy writes beside its target and puts the file in
  // place only when whole: a failed one leaves no partial file and any old destination as it
  // was. A host file replaces an existing one only as `info->flags` allow; a sampler file
  // replaces a writable one. A folder copy asks the callback before each entry, goes on after
  // a failed entry and answers false when any entry it was to copy failed. So does an entry it
  // cannot copy as what it is: a link (never followed), a name the host would read as another
  // path or one leading outside the destination, a folder that cannot be listed. The callback's
  // kCopyStop and skips are no failures. A destination inside the source's own tree is refused
  // with nothing copied.
  bool Copy2(const FString& destination, FSCopyInfo* info) const;
  // Moves this file or folder to `destination`, never onto an existing target. Across drives
  // it copies (Copy2 without info) and then removes the source (Delete(false)); a folder's
  // source then stays and the answer is false.
  bool Move2(const FString& destination) const;
  // The file's size, or the sum of the sizes of every entry in the folder's tree; 0 when
  // nothing can be measured (also a missing folder), -1 when a folder of the tree could not be
  // read (FScan::Failed).
  int64_t GetSize() const;

  // Starts listing the folder (a path naming a file lists its folder). `kind` bits: 0x1
  // folders, 0x2 files, 0x4 whole tree; `patterns` is a ";"-separated list the caller keeps
  // alive. The caller owns the cursor: the FindNext that answers false destroys it, a caller
  // that stops early deletes it. Null when nothing matches; the record is then cleared.
  FileRef* FindFirst(FStat* record, int kind, const char* patterns, bool) const;
  // Process-wide switch: list a sampler disc's root as all volumes instead of partitions.
  // Building or assigning any path value switches it off again.
  static void IgnoreDruxPartitions();
  static void EnableDruxPartitions();

  // The registry of drives, and the record of this path's drive (null when none).
  static FSystem* GetFileSystem();
  const VInfo* GetVolumeInfo() const;

  // Working directory, with a stack of at most 16 saved entries.
  static bool GetCWD(FString& result);
  static bool SetCWD(const FString& directory);
  static bool PushCWD(const FString& directory);
  static bool PopCWD();
  // Completes a relative path with the current directory; false when that cannot be had or a
  // ".." is left at the top (the path is then completed all the same).
  bool MakeAbsolute();

  // Cut and copy: replace this value's selection with the entries of the folder it names that
  // the enumeration `kind` and `patterns` give, each offered to `callback` first. False when
  // the callback answered 8; the selection then keeps what was gathered. Nothing on disc
  // changes: a cut only marks its sources for removal by the paste.
  bool Cut(int kind, const char* patterns, FCutCopyCallback callback, unsigned long userData);
  bool Copy(int kind, const char* patterns, FCutCopyCallback callback, unsigned long userData);
  // Pastes the selection into the host folder `target` with this callback and value, which
  // replace those the selection was made with. False, touching nothing, when `target` names a
  // file or a sampler place or there is no selection; false when the callback aborted (the
  // selection stays). A cut selection is released by a paste that was not aborted.
  bool Paste(const FString& target, FCutCopyCallback callback, unsigned long userData);
  // The selection this value owns, or null. Never carried by copies or assignment.
  FCutCopyParams* GetCutCopy() { return m_cutCopy; }
  const FCutCopyParams* GetCutCopy() const { return m_cutCopy; }

  static FSystem m_FSystem;
  static int m_ignorePartitions;

 private:
  static constexpr uint32_t kDruxPathFlag = 0x1;

  // Syntax code of a text: 0 internal, 1 Windows, 2 Mac, 4 internal sampler path, 5 and 6 the
  // sampler short forms in DOS and Mac style.
  int CheckOld_Drux(const char* text);
  // The conversions rewrite Set's working text in place. Those that can lengthen it answer
  // false when the result would not fit; Set then gives the empty path.
  void DOS2UNIX(char* text);
  bool MAC2UNIX(char* text);
  bool DruxDOS2UNIX(char* text);
  bool DruxMAC2UNIX(char* text);
  // False when the expansion outgrows the working text or does not end.
  bool ReplaceMacros(char* text);
  char* GetWin32Path(bool withName, bool withExt) const;
  void SetWin32Path(const char* text);
  // Splits a text already in internal syntax, at most 511 characters, into the parts of the
  // value, folding ".." folder names on the way.
  void Split(const char* text, size_t length);

  // A value keeps the folder array and every text in one block: the array first, then the
  // texts back to back in path order (drive, folders, file name, extension). So parsing,
  // copying and every edit allocate once, and a rendering copies the folder names in one piece.
  // Pack replaces the value's texts by `parts` in a new block; the parts may lie in the old one.
  void Pack(const PathParts& parts);
  // Where the block starts (null for the empty path) and how many bytes of it are in use.
  char* PackedBlock() const;
  size_t PackedSize() const;

  // Takes `base`'s drive and puts its folder names in front of this value's own, then folds
  // ".." names; false when one is left at the top.
  bool CompleteWith(const FString& base);

  // Both renderings: internal syntax, or host syntax when `hostSyntax`.
  char* Render(bool hostSyntax, bool withName, bool withExt) const;
  // The folder names as rendered, each with its separator: their length, and their copy to
  // `out` (answering the position after them).
  size_t FolderBytes() const;
  char* PutFolders(char* out, char separator) const;
  // Destroys the selection, if any.
  void ClearCutCopy();

  char* m_driveName = nullptr;
  char** m_dirs = nullptr;
  int32_t m_dirCount = 0;
  char* m_fileName = nullptr;
  char* m_extension = nullptr;
  FCutCopyParams* m_cutCopy = nullptr;  // owned
  uint32_t m_flags = 0;
};

}  // namespace Kelvo
