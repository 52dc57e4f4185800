// The rules every image descriptor (cue sheet, .toc, .ccd, .mds, .nrg) shares for the files it
// names and for reading itself: descriptors are outside input, so a named data file must stay
// in the descriptor's folder and a descriptor is read whole only up to a bound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DiscFile.h"
#include "platform/Status.h"

namespace Kelvo {

// Whether `name` (with '\' taken as '/', rewritten in place) names a file inside the
// descriptor's folder: relative, no drive, no ".." component, not a folder.
bool SafeDataFileName(std::string* name);

// Where the last folder separator of a host path stands (npos when none): "/", and on Windows
// "\" too.
size_t LastSeparator(const std::string& path);
// The folder part of `path` with its trailing separator, or "" for a bare name.
std::string FolderOf(const char* path);

// `path` without its extension (the last '.' after the last '/').
std::string WithoutExtension(const std::string& path);

// Reads the regular file at `path` whole into `out`; refuses a file larger than `maxBytes`.
// `what` names the file in the reasons ("the cue sheet").
Status ReadDescriptor(const Sys::Table& calls, const char* path, uint64_t maxBytes,
                      const char* what, std::string* out);

// An open data file of an image and its size.
struct DataFile {
  DiscFile file;
  uint64_t size = 0;
};

// Opens `path` as a data file, which must be a regular file; `name` names it in the reason.
Status OpenDataFile(const Sys::Table& calls, const std::string& path, const std::string& name,
                    DataFile* out);

}  // namespace Kelvo
