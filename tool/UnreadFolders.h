// Naming the folders a walk of the library could not read, each on a line of its own with the
// library's reason, so that no unread folder passes for an empty one.
#pragma once

#include <kelvo/FScan.h>
#include <kelvo/FString.h>

#include <string>

#include "Session.h"

namespace KelvoTool {

// The place of `folder` (relative to the walked folder, "" for that folder itself) as the
// messages name it, below the walked folder typed as `text`.
std::string UnreadPlace(const std::string& text, const std::string& folder);

// One error line for each folder `scan` could not read, as `text` names the walked folder;
// a failure without details names the walked folder.
void ReportUnreadFolders(Session& session, const std::string& text, const Kelvo::FScan& scan);

// Walks the tree of the folder `path` (typed as `text`) only to name the folders it cannot
// read, after an operation of the library told of one (a folder copy, a tree size). Answers
// whether it named any.
bool ReportUnreadFoldersOf(Session& session, const std::string& text, const Kelvo::FString& path);

}  // namespace KelvoTool
