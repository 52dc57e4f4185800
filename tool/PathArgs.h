// The paths a user types, read as the tool's help describes them: a disc image stands for the
// root of its disc, texts in the library's own syntaxes are parsed by the library, and every
// other text is a host path, absolute or relative to the current folder.
#pragma once

#include <kelvo/FString.h>

#include <string>

#include "Session.h"

namespace KelvoTool {

// Whether the library's parser reads `text` (a ":", "\" or "#" in it, or a start of /DRUX or
// of one letter between slashes, such as /C/); otherwise it is a host path.
bool IsLibrarySyntax(const std::string& text);

// How a path naming a disc image (.iso, .img, .bin, .cue) is read.
enum class Images {
  kDiscs,        // the image is the root of its disc, IMAGE/A/VOLUME a place on it
  kInsideDiscs,  // IMAGE/A/VOLUME is a place on the disc, the image itself a host file
  kFiles,        // images are host files like any other
};

// What `text` names, made absolute. A host path that names an existing folder, and a sampler
// path down to a partition or volume, come out in folder form. An image that `images` reads
// as a disc is put into a CD-ROM drive first. False, after an error line, when the text cannot
// name anything.
bool ResolvePath(Session& session, const std::string& text, Kelvo::FString* path,
                 Images images = Images::kDiscs);

// The last component: the file name with its extension, or the innermost folder's name.
std::string LastComponent(const Kelvo::FString& path);
// Makes a path that names a file name the folder of that name instead (/C/x becomes /C/x/).
void ToFolderForm(Kelvo::FString* path);
// Whether a host path names an existing folder.
bool IsHostFolder(const Kelvo::FString& path);
// `folder` as typed, followed by the relative `name` (one "/" between them).
std::string JoinForDisplay(const std::string& folder, const std::string& name);

}  // namespace KelvoTool
