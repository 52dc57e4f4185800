// Reading typed paths. Host paths are built with the library's editing calls, never parsed, so
// a ":" or "#" in a host file name is taken as it stands.
#include "PathArgs.h"

#include <kelvo/FStat.h>

#include <vector>

#include "AsciiCase.h"
#include "OwnedText.h"

namespace KelvoTool {

namespace {

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

bool HasImageExtension(const Kelvo::FString& path) {
  const char* ext = path.GetExtension();
  if (ext == nullptr || path.IsDruxPath()) return false;
  const std::string lower = AsciiLowerCase(ext);
  for (const char* image : {"iso", "img", "bin", "cue", "nrg", "ccd", "mds", "toc"}) {
    if (lower == image) return true;
  }
  return false;
}

// A host path relative to the current folder, or absolute on C:, the host's root. "." and empty
// components are dropped; a last "." or ".." names a folder. False when the current folder lies
// on no drive.
bool FromHostPath(const std::string& text, Kelvo::FString* path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  std::string relative;
  for (size_t i = 0; i < parts.size(); ++i) relative += (i > 0 ? "/" : "") + parts[i];
  const std::string last = text.substr(text.find_last_of('/') + 1);
  if (!relative.empty() && (EndsWithSeparator(text) || last == "." || last == "..")) {
    relative += "/";
  }

  if (text[0] == '/') {
    path->Set("/C/");
  } else if (!Kelvo::FString::GetCWD(*path)) {
    return false;
  }
  if (!relative.empty()) *path += relative.c_str();
  return true;
}

// False when a relative text needs a current folder that lies on no drive.
bool FromLibrarySyntax(const std::string& text, Kelvo::FString* path) {
  path->Set(text.c_str());
  if (path->isAbsolute()) return true;
  if (text[0] == '\\') {
    // "\rest" names a place on the current drive, not in the current folder.
    Kelvo::FString cwd;
    if (!Kelvo::FString::GetCWD(cwd)) return false;
    path->SetDrive(cwd.GetDrive());
    return true;
  }
  // An unfoldable ".." left at the top still gives an absolute path, which names the drive's
  // root as the host does.
  path->MakeAbsolute();
  return path->isAbsolute();
}

bool Parse(const std::string& text, Kelvo::FString* path) {
  return IsLibrarySyntax(text) ? FromLibrarySyntax(text, path) : FromHostPath(text, path);
}

bool IsHostFile(const Kelvo::FString& path) {
  Kelvo::FStat status;
  return !path.IsDruxPath() && path.Stat(&status) != nullptr && !status.IsDir();
}

// Puts the image that `image` names into a drive and makes `path` that disc's root.
bool OpenImage(Session& session, const std::string& text, const Kelvo::FString& image,
               Kelvo::FString* path) {
  std::string hostPath;
  std::string reason = "it is on no folder drive";
  char letter = '\0';
  if (session.drives.HostPathOf(image, &hostPath)) {
    letter = session.drives.InsertAnywhere(hostPath, &reason);
  }
  if (letter == '\0') {
    session.Fail("cannot use the disc image (" + reason + ")", text);
    return false;
  }
  path->Set((std::string("/DRUX_") + letter + "/").c_str());
  return true;
}

// The sampler path below an image's root: "drums.cue/A/KIT 1" names partition A's volume.
// `found` tells whether the text holds such an image at all.
bool ResolveInsideImage(Session& session, const std::string& text, Kelvo::FString* path,
                        bool* found) {
  *found = false;
  for (size_t at = 0; (at = text.find('.', at)) != std::string::npos; ++at) {
    const size_t end = at + 4;
    if (end >= text.size() || (text[end] != '/' && text[end] != '\\')) continue;
    const std::string prefix = text.substr(0, end);
    Kelvo::FString image;
    if (!Parse(prefix, &image) || !HasImageExtension(image) || !IsHostFile(image)) continue;
    *found = true;
    if (!OpenImage(session, prefix, image, path)) return false;
    std::string inner = text.substr(end + 1);
    for (char& c : inner) {
      if (c == '\\') c = '/';
    }
    if (!inner.empty()) *path += inner.c_str();
    return true;
  }
  return true;
}

}  // namespace

bool IsLibrarySyntax(const std::string& text) {
  if (text.find_first_of(":\\#") != std::string::npos) return true;
  if (text.compare(0, 5, "/DRUX") == 0) return true;
  const char letter = text.size() >= 2 ? AsciiUpper(text[1]) : '\0';
  return text.size() >= 2 && text[0] == '/' && letter >= 'A' && letter <= 'Z' &&
         (text.size() == 2 || text[2] == '/');
}

namespace {

// Folder forms: a host folder, and a sampler partition or volume, named without closing "/".
void Complete(Kelvo::FString* path) {
  if (path->IsDruxPath()) {
    if (path->isFile() && path->GetDirCount() < 2) ToFolderForm(path);
  } else if (path->isFile() && IsHostFolder(*path)) {
    ToFolderForm(path);
  }
}

bool ParseTyped(Session& session, const std::string& text, Kelvo::FString* path) {
  if (text.empty()) {
    session.Fail("empty path");
    return false;
  }
  if (Parse(text, path)) return true;
  session.Fail("cannot name the current folder on a drive", text);
  return false;
}

}  // namespace

bool ResolvePath(Session& session, const std::string& text, Kelvo::FString* path, Images images) {
  bool insideImage = false;
  if (images != Images::kFiles && !text.empty() &&
      !ResolveInsideImage(session, text, path, &insideImage)) {
    return false;
  }
  if (!insideImage) {
    if (!ParseTyped(session, text, path)) return false;
    if (images == Images::kDiscs && HasImageExtension(*path) && IsHostFile(*path) &&
        !OpenImage(session, text, *path, path)) {
      return false;
    }
  }
  Complete(path);
  return true;
}

std::string LastComponent(const Kelvo::FString& path) {
  if (path.isFile()) return TakeText(path.GetFile(true));
  const long count = path.GetDirCount();
  return count > 0 ? path.GetDirectory(int(count - 1)) : std::string();
}

void ToFolderForm(Kelvo::FString* path) {
  const std::string name = TakeText(path->GetFile(true));
  path->SetFile(nullptr, true);
  if (!name.empty()) path->SetSubDir((name + "/").c_str());
}

bool IsHostFolder(const Kelvo::FString& path) {
  Kelvo::FStat status;
  return !path.IsDruxPath() && path.Stat(&status) != nullptr && status.IsDir();
}

std::string JoinForDisplay(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return EndsWithSeparator(folder) ? folder + name : folder + "/" + name;
}

}  // namespace KelvoTool
