// Checks the commands that change host files share: sampler paths are read-only, and a path
// must name something that is there.
#pragma once

#include <kelvo/FString.h>

#include <string>

#include "Session.h"

namespace KelvoTool {

// False, after an error line, for a sampler path: the tool writes host files only.
bool RequireHostPath(Session& session, const std::string& text, const Kelvo::FString& path);
// False, after an error line, when nothing is at `path`.
bool RequireExisting(Session& session, const std::string& text, const Kelvo::FString& path);
// The size of what `path` names (a host tree, or a sampler file), for progress bars.
int64_t SizeForProgress(const Kelvo::FString& path);
// The host path of a host path value for messages; the library's rendering when it is on no
// folder drive of this run.
std::string HostText(Session& session, const Kelvo::FString& path);

}  // namespace KelvoTool
