// Piecewise editing of a path value: drive, file name, extension, folder names, appending
// relative texts and enumeration records, completing with a base, and the audio-type tests of
// the extension. Every edit builds the value's block anew from its changed parts.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kelvo/FString.h"
#include "paths/PathParts.h"
#include "paths/PathText.h"
#include "platform/Text.h"

namespace Kelvo {

namespace {

// The text after the last "/", or all of `text` when it holds none.
const char* AfterLastSlash(const char* text) {
  const char* slash = strrchr(text, '/');
  return slash ? slash + 1 : text;
}

// The parts a value has now, with room for `more` folder names, to be changed and packed again.
// The spans point into the value and into the edit's arguments, which stay as they are until
// the value is packed.
class EditedParts {
 public:
  EditedParts(const FString& path, int32_t more)
      : m_parts(static_cast<PathPart*>(
            CheckedMalloc(sizeof(PathPart) * static_cast<size_t>(path.GetDirCount() + more + 3)))),
        m_dirCount(static_cast<int32_t>(path.GetDirCount())),
        m_drive(PartOf(path.GetDrive())),
        m_file(PartOf(path.GetFile())),
        m_ext(PartOf(path.GetExtension())) {
    for (int32_t i = 0; i < m_dirCount; ++i) Dirs()[i] = PartOf(path.GetDirectory(i));
  }

  void ClearFolders() { m_dirCount = 0; }
  void DropLastFolder() { --m_dirCount; }

  // As SetDrive takes it: an empty drive leaves the path without one.
  void SetDrive(const char* drive) {
    m_drive = (drive && *drive) ? PartOf(drive) : PathPart{nullptr, 0};
  }
  void SetExtension(const char* ext) { m_ext = PartOf(ext); }

  // Replaces the file name, and with `splitExt` the extension, by the parts of `name`.
  void SetFile(const char* name, bool splitExt) {
    m_file = PathPart{nullptr, 0};
    if (splitExt) m_ext = PathPart{nullptr, 0};
    if (!name || !*name) return;
    const char* dot = strrchr(name, '.');
    if (!dot) {
      m_file = PartOf(name);
      return;
    }
    // Without splitExt the text after the dot is dropped and the old extension stays.
    m_file = PathPart{name, static_cast<size_t>(dot - name)};
    if (splitExt) m_ext = PartOf(dot + 1);
  }

  // Appends the `count` folder names that "/" closes in `folders` (the room made for them;
  // text after the last "/" is not taken), then folds ".." names, as SetSubDir does.
  void AppendFolders(const char* folders, int32_t count) {
    if (count == 0) return;
    for (int32_t i = 0; i < count; ++i) folders = TakeComponent(Dirs()[m_dirCount++], folders);
    FoldFolders();
  }

  // Puts `base`'s folder names (the room made for them) in front of these, both in their order.
  void PrependFolders(const FString& base) {
    const int32_t count = static_cast<int32_t>(base.GetDirCount());
    memmove(Dirs() + count, Dirs(), sizeof(PathPart) * static_cast<size_t>(m_dirCount));
    for (int32_t i = 0; i < count; ++i) Dirs()[i] = PartOf(base.GetDirectory(i));
    m_dirCount += count;
  }

  // Folds ".." folder names; false when one is left at the top.
  bool FoldFolders() { return FoldParentNames(Dirs(), m_dirCount); }

  // All parts in path order, for packing.
  PathParts InPathOrder() {
    m_parts.get()[0] = m_drive;
    m_parts.get()[m_dirCount + 1] = m_file;
    m_parts.get()[m_dirCount + 2] = m_ext;
    return PathParts{m_parts.get(), m_dirCount};
  }

 private:
  PathPart* Dirs() { return m_parts.get() + 1; }

  struct Release {
    void operator()(PathPart* parts) const { free(parts); }
  };
  std::unique_ptr<PathPart, Release> m_parts;  // room for the drive, folders, file, extension
  int32_t m_dirCount;
  PathPart m_drive;
  PathPart m_file;
  PathPart m_ext;
};

}  // namespace

void FString::SetDrive(const char* drive) {
  EditedParts parts(*this, 0);
  parts.SetDrive(drive);
  Pack(parts.InPathOrder());
}

void FString::SetFile(const char* name, bool splitExt) {
  EditedParts parts(*this, 0);
  parts.SetFile(name, splitExt);
  Pack(parts.InPathOrder());
}

void FString::SetExtension(const char* ext) {
  EditedParts parts(*this, 0);
  parts.SetExtension(ext);
  Pack(parts.InPathOrder());
}

void FString::SetSubDir(const char* folders) {
  const int added = CountComponents(folders);
  if (added == 0) return;
  EditedParts parts(*this, added);
  parts.AppendFolders(folders, added);
  Pack(parts.InPathOrder());
}

void FString::SetPath(const char* folders) {
  const int added = CountComponents(folders);
  EditedParts parts(*this, added);
  parts.ClearFolders();
  parts.AppendFolders(folders, added);
  Pack(parts.InPathOrder());
}

bool FString::SetParentDir() {
  if (m_dirCount == 0) return false;
  EditedParts parts(*this, 0);
  parts.DropLastFolder();
  Pack(parts.InPathOrder());
  return true;
}

FString& FString::operator+=(const char* text) {
  if (!text) text = "";
  const int added = CountComponents(text);
  EditedParts parts(*this, added);
  parts.AppendFolders(text, added);
  // Replacing the file name with its extension also releases the old extension.
  parts.SetFile(AfterLastSlash(text), true);
  Pack(parts.InPathOrder());
  return *this;
}

FString& FString::AppendFStat(const FStat& record, bool splitExt) {
  // The record is filled elsewhere; never read past its name field even when unterminated.
  char name[sizeof record.name + 1];
  const size_t length = strnlen(record.name, sizeof record.name);
  memcpy(name, record.name, length);
  name[length] = '\0';
  const int added = CountComponents(name);
  EditedParts parts(*this, added);
  parts.AppendFolders(name, added);
  // A folder's name ends with "/" and leaves the file name alone.
  if (length == 0 || name[length - 1] != '/') parts.SetFile(AfterLastSlash(name), splitExt);
  Pack(parts.InPathOrder());
  return *this;
}

bool FString::CompleteWith(const FString& base) {
  EditedParts parts(*this, static_cast<int32_t>(base.GetDirCount()));
  parts.SetDrive(base.GetDrive());
  parts.PrependFolders(base);
  const bool folded = parts.FoldFolders();
  Pack(parts.InPathOrder());
  return folded;
}

bool FString::IsWaveFile() const { return m_extension && EqualNoCase(m_extension, "WAV"); }

bool FString::IsAIFFFile() const { return m_extension && EqualNoCase(m_extension, "AIF"); }

}  // namespace Kelvo
