// One run of the tool over its arguments, as main hands them over.
#pragma once

#include <string>
#include <vector>

#include "Session.h"

namespace KelvoTool {

// Runs the command line `args` (without the program name) and answers the exit status.
int RunTool(Session& session, const std::vector<std::string>& args);

}  // namespace KelvoTool
